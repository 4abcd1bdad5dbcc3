/*
 * Installs the handler through Termination with the repeat window and exit status.
 */
#include "interruption.h"

#include "termination.h"

namespace Interruption {

void install(std::function<void()> handler)
{
    Termination::onSignal(std::move(handler), {againMs, status});
}

} // namespace Interruption
