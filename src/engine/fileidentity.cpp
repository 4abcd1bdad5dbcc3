/*
 * Answers output naming's questions from the real file system through one instance made on first
 * use and never destroyed; each shown answer is handed on to Files.
 */
#include "fileidentity.h"

#include "outputnaming.h"

namespace {

class DiskIdentity final : public FileIdentity
{
public:
    bool occupied(const QByteArray &path) const override { return Files::occupied(path); }
    std::optional<Files::FileId> identity(const QByteArray &path) const override
    {
        return Files::identity(path);
    }
    std::optional<QByteArray> mark(const QByteArray &path) const override
    {
        return Files::attribute(path, OutputNaming::markAttribute);
    }
};

} // namespace

const FileIdentity &FileIdentity::disk()
{
    // Never destroyed: volume threads may still ask after `main` has returned.
    static const DiskIdentity *instance = new DiskIdentity;
    return *instance;
}
