#include "fileidentity.h"

#include "nativeurl.h"
#include "outputrecord.h"

namespace {

class DiskIdentity final : public FileIdentity
{
public:
    bool occupied(const QByteArray &path) const override { return Files::occupied(path); }
    std::optional<Files::FileStamp> stamp(const QByteArray &path) const override { return Files::stamp(path); }
    std::optional<QByteArray> record(const QByteArray &path, bool *fromFolder) const override
    {
        *fromFolder = false;
        if (std::optional<QByteArray> mark = Files::attribute(path, OutputRecord::attributeName))
            return mark;
        *fromFolder = true;
        return OutputRecord::folderEntry(NativeUrl::folder(path), NativeUrl::fileName(path));
    }
    std::optional<QByteArray> sourceKey(const QByteArray &path) const override
    {
        return OutputRecord::sourceKeyOf(path);
    }
};

} // namespace

const FileIdentity &FileIdentity::disk()
{
    // Never destroyed: volume threads may still ask after `main` has returned.
    static const DiskIdentity *instance = new DiskIdentity;
    return *instance;
}
