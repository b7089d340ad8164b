#pragma once
// The workbook library (libxlsxwriter) as the writer and the packer call it.
//
// libxlsxwriter packs the workbook through the minizip functions (zipOpen,
// zipWriteInFileInZip, …). QuaZip, which the reader (xlsxread.cpp) and the
// imports use, exports functions of the same names with other arguments; in one
// process the dynamic linker binds libxlsxwriter's calls to QuaZip's, and
// the writer crashes while packing. So the program does not link
// libxlsxwriter: the writer loads it with RTLD_DEEPBIND, which makes the
// library and its own dependencies (the system minizip) bind to each other
// before anything loaded globally. AddressSanitizer refuses RTLD_DEEPBIND
// (the library would bypass its allocator); a build with it loads the
// library into a link namespace of its own instead, where it sees only its
// own dependencies, its own C library among them. That C library sets up
// the character tables of the threads it starts only: a thread the
// program started sets them up before it calls the library (threadSetUp).

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace xlsx {

struct Api {
    decltype(&workbook_new_opt) newOpt = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_add_format) addFormat = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&format_set_font_name) fontName = nullptr;
    decltype(&format_set_font_size) fontSize = nullptr;
    decltype(&format_set_bold) bold = nullptr;
    decltype(&format_set_align) align = nullptr;
    decltype(&format_set_border) border = nullptr;
    decltype(&format_set_num_format) numFormat = nullptr;
    decltype(&worksheet_set_column_opt) setColumn = nullptr;
    decltype(&worksheet_merge_range) merge = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&worksheet_write_blank) writeBlank = nullptr;
    decltype(&worksheet_set_landscape) landscape = nullptr;
    decltype(&worksheet_set_footer) footer = nullptr;
    decltype(&lxw_strerror) strerror = nullptr;
    decltype(&lxw_workbook_free) free = nullptr;
    // The C library the writer uses, for its own files.
    decltype(&std::fclose) fclose = nullptr;
    decltype(&std::fflush) fflush = nullptr;
    decltype(&std::ferror) ferror = nullptr;
    decltype(&::ftello) ftello = nullptr;
    decltype(&::strdup) strdup = nullptr;   // a text the library frees itself
    // Where the library has a C library of its own (the sanitized build):
    // that C library's set-up of a thread's character tables, which it
    // makes only for the threads it starts itself.
    void (*threadSetUp)() = nullptr;

    template <class F>
    static bool take(void *lib, const char *name, F *f)
    {
        *f = reinterpret_cast<F>(dlsym(lib, name));
        return *f != nullptr;
    }
    bool load(void *lib)
    {
        return take(lib, "workbook_new_opt", &newOpt) && take(lib, "workbook_add_worksheet", &addWorksheet)
               && take(lib, "workbook_add_format", &addFormat) && take(lib, "workbook_close", &close)
               && take(lib, "format_set_font_name", &fontName) && take(lib, "format_set_font_size", &fontSize)
               && take(lib, "format_set_bold", &bold) && take(lib, "format_set_align", &align)
               && take(lib, "format_set_border", &border) && take(lib, "format_set_num_format", &numFormat)
               && take(lib, "worksheet_set_column_opt", &setColumn)
               && take(lib, "worksheet_merge_range", &merge) && take(lib, "worksheet_write_string", &writeString)
               && take(lib, "worksheet_write_number", &writeNumber) && take(lib, "worksheet_write_blank", &writeBlank)
               && take(lib, "worksheet_set_landscape", &landscape) && take(lib, "worksheet_set_footer", &footer)
               && take(lib, "lxw_strerror", &strerror) && take(lib, "lxw_workbook_free", &free)
               && take(lib, "fclose", &fclose) && take(lib, "fflush", &fflush) && take(lib, "ferror", &ferror)
               && take(lib, "ftello", &ftello) && take(lib, "strdup", &strdup);
    }
};

// The library's functions; all of them null where it is not installed.
const Api &api();

// Drops a workbook without writing it (an error or a cancel while the rows
// were written): the rows so far sit in the sheet's temporary file, which
// libxlsxwriter closes only when it packs the workbook, so it is closed
// (and so gone) here before the rest is freed. Packing what is dropped
// anyway would take as long as writing the file.
void dropBook(lxw_workbook *book, lxw_worksheet *sheet);

} // namespace xlsx
