/*
 * Loads libxlsxwriter once, on the first call to api(), and drops an unwritten workbook after
 * closing its sheet's row file through the library's own fclose.
 */
#include "platform/xlsxlib.h"

namespace xlsx {

const Api &api()
{
    static const Api a = [] {
        Api x;
#ifdef __SANITIZE_ADDRESS__
        void *lib = dlmopen(LM_ID_NEWLM, "libxlsxwriter.so." LXW_SOVERSION, RTLD_NOW | RTLD_LOCAL);
        if (lib)
            Api::take(lib, "__ctype_init", &x.threadSetUp);
#else
        void *lib = dlopen("libxlsxwriter.so." LXW_SOVERSION, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
        // A single missing symbol resets every pointer to null.
        if (!lib || !x.load(lib))
            x = Api{};
        return x;
    }();
    return a;
}

void dropBook(lxw_workbook *book, lxw_worksheet *sheet)
{
    const Api &x = api();
    if (sheet && sheet->optimize_tmpfile) {
        x.fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
        sheet->file = nullptr;
    }
    x.free(book);
}

} // namespace xlsx
