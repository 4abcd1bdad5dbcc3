// The sanitizers' defaults of the checked build (TARNEL_CHECKED, what `make test` builds): built
// into every program of that build, so a test run directly, through ctest or as a child of a
// script reports the same way. An environment's ASAN_OPTIONS / UBSAN_OPTIONS / LSAN_OPTIONS still
// override single options. Why each choice: README.md, «The checked test build».

extern "C" {

// A report ends the process at once with status 1, which fails the test that ran it. The stacks
// use the frame pointers the build keeps (fast unwinding).
// Leaks are not checked by default: the OpenGL driver's compiler (Mesa's llvmpipe, libLLVM) keeps
// two blocks to the end of every program that renders with it, and unloads itself before the check,
// so their stacks name no module and no suppression can single them out (anything broader would
// hide ours too). `ASAN_OPTIONS=detect_leaks=1` checks them: the programs that render nothing
// report no leak; the ones that render report only those two blocks.
const char *__asan_default_options()
{
    return "halt_on_error=1:abort_on_error=0:exitcode=1:detect_leaks=0:check_initialization_order=1"
           ":detect_stack_use_after_return=0:print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:exitcode=1";
}

const char *__lsan_default_options()
{
    return "print_suppressions=0";
}

// Memory still held at exit that is not ours to free, for runs with leaks checked; each entry names
// a library (never our code) and why.
const char *__lsan_default_suppressions()
{
    // The OpenGL driver's compiler, while it is still loaded at the check (see above).
    return "leak:libLLVM-15.so\n";
}

}
