// Files dropped from another program: any bytes as its text/uri-list, read
// as a drop reads them and made into the DRAGINFO the window under the
// pointer gets, over the root of fuzzroot.h ("@/" in the input stands for
// its folder, so that the corpus can name files on its drives). Every local
// file named ends up either as an item or among the refused ones of one
// kind; an item in a folder that exists can be found again by its
// drive-form path (one under a file, as File.txt/x, names nothing, as on
// the drive), and the items' URIs, offered back, name those that can.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QByteArray>
#include <QMimeData>

#include "os2.h"

#include "dos/drives.h"
#include "drg/drgsystem.h"
#include "fuzzroot.h"

namespace {

// The drive-form folder (with its backslash) names a Linux directory.
bool IsFolder(std::string folder)
{
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    auto linux = pm::dos::ToLinuxPath(folder);
    struct stat st {};
    return linux && stat(linux->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray base = QByteArray::fromStdString(fuzzroot::Make() + "/");
    QByteArray list(reinterpret_cast<const char *>(data), qsizetype(size));
    list.replace("@/", base);
    QMimeData mime;
    mime.setData("text/uri-list", list);
    std::vector<std::string> files = pm::drg::DroppedFiles(&mime);
    pm::drg::RefusedFiles refused;
    PDRAGINFO pdinfo = pm::drg::MakeFileDraginfo(files, refused);
    ULONG items = pdinfo ? DrgQueryDragitemCount(pdinfo) : 0;
    if (items + refused.offDrive.size() + refused.tooLong.size() + refused.backslash.size() != files.size())
        abort();
    ULONG found = 0; // items whose drive-form path leads back to a Linux one
    for (ULONG i = 0; i < items; ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        CHAR szFolder[CCHMAXPATH], szName[CCHMAXPATH];
        DrgQueryStrName(item->hstrContainerName, sizeof szFolder, szFolder);
        DrgQueryStrName(item->hstrSourceName, sizeof szName, szName);
        if (pm::dos::ToLinuxPath(std::string(szFolder) + szName))
            ++found;
        else if (IsFolder(szFolder))
            abort();
    }
    if (pdinfo) {
        if (pm::drg::FileUrisOf(pdinfo).size() != found)
            abort();
        DrgDeleteDraginfoStrHandles(pdinfo);
        DrgFreeDraginfo(pdinfo);
    }
    return 0;
}
