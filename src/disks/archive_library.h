#pragma once
// libarchive, loaded the first time an archive is read. Linked in, it and the
// libraries it needs (libxml2, ICU, the compressors) would make every start of
// the program, a folder disk's too, cost as much again as the rest of its
// start-up; a disk that is no archive never loads it.
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace pc {

// The calls of the library the archive reader makes, under their own names.
#define BREVINOR_ARCHIVE_CALLS(F) \
    F(archive_entry_filetype) \
    F(archive_entry_hardlink) \
    F(archive_entry_hardlink_utf8) \
    F(archive_entry_is_data_encrypted) \
    F(archive_entry_pathname) \
    F(archive_entry_pathname_utf8) \
    F(archive_entry_size) \
    F(archive_entry_size_is_set) \
    F(archive_errno) \
    F(archive_error_string) \
    F(archive_filter_code) \
    F(archive_filter_count) \
    F(archive_filter_name) \
    F(archive_format) \
    F(archive_read_data) \
    F(archive_read_free) \
    F(archive_read_new) \
    F(archive_read_next_header) \
    F(archive_read_open_fd) \
    F(archive_read_open_memory) \
    F(archive_read_support_filter_bzip2) \
    F(archive_read_support_filter_compress) \
    F(archive_read_support_filter_grzip) \
    F(archive_read_support_filter_gzip) \
    F(archive_read_support_filter_lrzip) \
    F(archive_read_support_filter_lz4) \
    F(archive_read_support_filter_lzip) \
    F(archive_read_support_filter_lzma) \
    F(archive_read_support_filter_lzop) \
    F(archive_read_support_filter_rpm) \
    F(archive_read_support_filter_uu) \
    F(archive_read_support_filter_xz) \
    F(archive_read_support_filter_zstd) \
    F(archive_read_support_format_7zip) \
    F(archive_read_support_format_ar) \
    F(archive_read_support_format_cab) \
    F(archive_read_support_format_cpio) \
    F(archive_read_support_format_iso9660) \
    F(archive_read_support_format_lha) \
    F(archive_read_support_format_rar) \
    F(archive_read_support_format_rar5) \
    F(archive_read_support_format_tar) \
    F(archive_read_support_format_warc) \
    F(archive_read_support_format_xar) \
    F(archive_read_support_format_zip)

struct ArchiveLibrary {
#define BREVINOR_ARCHIVE_CALL(name) decltype(&::name) name = nullptr;
    BREVINOR_ARCHIVE_CALLS(BREVINOR_ARCHIVE_CALL)
#undef BREVINOR_ARCHIVE_CALL
};

// The library, loaded once; null, with the reason, when it cannot be had.
const ArchiveLibrary* LoadArchiveLibrary(std::string& problem);

}  // namespace pc
