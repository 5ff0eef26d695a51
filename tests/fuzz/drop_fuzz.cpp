// Files dropped from another program: any bytes as its text/uri-list, read
// as a drop reads them and made into the DRAGINFO the window under the
// pointer gets, over the root of fuzzroot.h ("@/" in the input stands for
// its folder, so that the corpus can name files on its drives). Every local
// file named ends up either as an item whose drive-form path can be found
// again or among the refused ones, and the items' URIs, offered back, name
// as many files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QMimeData>

#include "os2.h"

#include "dos/drives.h"
#include "drg/drgsystem.h"
#include "fuzzroot.h"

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
    if (items + refused.offDrive.size() + refused.tooLong.size() != files.size())
        abort();
    for (ULONG i = 0; i < items; ++i) {
        PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        CHAR szFolder[CCHMAXPATH], szName[CCHMAXPATH];
        DrgQueryStrName(item->hstrContainerName, sizeof szFolder, szFolder);
        DrgQueryStrName(item->hstrSourceName, sizeof szName, szName);
        if (!pm::dos::ToLinuxPath(std::string(szFolder) + szName))
            abort();
    }
    if (pdinfo) {
        if (pm::drg::FileUrisOf(pdinfo).size() != items)
            abort();
        DrgDeleteDraginfoStrHandles(pdinfo);
        DrgFreeDraginfo(pdinfo);
    }
    return 0;
}
