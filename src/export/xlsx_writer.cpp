/*
 * Turns rows of UTF-8 texts into an .xlsx workbook through libxlsxwriter. write_xlsx first makes a
 * TemporaryFile beside the target and opens the workbook on it in constant-memory mode. A Writer
 * then lays out each sheet: begin_sheet writes the header row and layout, and write_cell types
 * every text with type_cell and writes it as a number, date or string. Rows are split over as many
 * sheets as needed, each named by sheet_name. Only after workbook_close succeeds does
 * TemporaryFile::commit flush the file and rename it onto the target; on any earlier return the
 * TemporaryFile destructor deletes the half-written file.
 */
#include "export/xlsx_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "store/core/text_forms.h"

namespace qinghe {

// Copies row `row` into the caller's cells. A short source row leaves the remaining cells empty,
// and a longer one loses the cells beyond the column count. The row must be below count(); this is
// not checked.
void TextRows::read(int64_t row, std::vector<std::string>& cells) const {
    const std::vector<std::string>& source = rows_[static_cast<size_t>(row)];
    for (size_t c = 0; c < cells.size(); ++c) {
        if (c < source.size()) cells[c] = source[c];
        else cells[c].clear();
    }
}

namespace {

// Excel's day 0 is 1899-12-30; day 61 is 1900-03-01, the first day after Excel's
// phantom 29 February 1900, below which serial days and calendar days disagree.
constexpr double kUnixEpochSerial = 25569.0;
constexpr double kFirstSafeSerial = 61.0;

// Excel keeps 15 significant digits; a longer number would come back changed.
constexpr int kMaxDigits = 15;

// Excel refuses longer texts in a cell.
constexpr size_t kMaxCellChars = 32767;

// A number only in the plain form the lists show: an optional minus, digits without a
// leading zero, an optional fraction and exponent. "013800138000", "+5", " 5", "1,000"
// and "inf" stay texts.
bool read_plain_number(std::string_view text, double& out) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    // After an optional minus the text must start with a digit, so "+5", ".5", " 5" and a lone "-"
    // are rejected here.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    // A zero followed by another digit is a leading zero, so "013" stays text, while "0", "0.5"
    // and "-0.25" go on.
    if (digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') return false;
    // Counts only the mantissa's digits and stops at the exponent: "1234567890123456" has 16 and
    // stays text, while "1.5e300" counts 2.
    int count = 0;
    for (char ch : digits) {
        if (ch == 'e' || ch == 'E') break;
        if (ch >= '0' && ch <= '9') ++count;
    }
    if (count > kMaxDigits) return false;
    const char* end = text.data() + text.size();
    // from_chars must use up the whole text and give a finite value. A trailing character, as in
    // "5 " or "1,000", leaves ptr short of end, and a value outside double's range sets ec.
    const auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string_view cut_utf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // Starting at the byte just past the limit, steps back over continuation bytes so the cut
    // lands before a character's first byte; a character that would straddle the limit is dropped
    // whole.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Maps a system error code to the outcome shown to the user; any code not listed becomes
// WriteFailed.
ExportOutcome outcome_of_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return ExportOutcome::FolderMissing;
        case EACCES:
        case EPERM:
        case EROFS: return ExportOutcome::FolderNotWritable;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ExportOutcome::DiskFull;
        default: return ExportOutcome::WriteFailed;
    }
}

ExportResult failure(ExportOutcome outcome, std::string detail) {
    ExportResult result;
    result.outcome = outcome;
    result.detail = std::move(detail);
    return result;
}

// The detail is the system's own message for the code.
ExportResult failure_from_errno(int error) { return failure(outcome_of_errno(error), std::strerror(error)); }

// True only when statvfs succeeds and reports no blocks free for ordinary users; a failing call
// counts as not full.
bool folder_is_full(const std::string& folder) {
    struct statvfs fs {};
    return statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0;
}

// The temporary file next to the target: created here, so that a folder that cannot
// be written is found before any work and reported with the system's reason.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::filesystem::path folder = target.parent_path();
        // A bare file name has an empty parent path, so the current folder is used.
        if (folder.empty()) folder = ".";
        folder_ = folder.string();
        // The temporary file is a hidden file beside the target, so the final rename stays within
        // the target's folder and file system.
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            // The error is kept for write_xlsx, which maps it to FolderMissing, FolderNotWritable,
            // DiskFull or WriteFailed.
            error_ = errno;
            return;
        }
        // mkstemp makes the file private; the finished workbook gets the usual
        // permissions of a new document.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        // Only the name is kept, because the library opens the file again by its path.
        close(fd);
        path_ = pattern;
    }
    // Deletes the temporary file unless commit has already renamed it, so every early return of
    // write_xlsx cleans up.
    ~TemporaryFile() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return !path_.empty(); }
    int error() const { return error_; }
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

    // Flushes the written file to the disk and gives it the target's name.
    int commit(const std::string& target) {
        // Reopens the finished file so it can be fsynced before the rename, which puts its content
        // on disk first. On any failure the errno is returned and path_ is kept, so the destructor
        // still removes the temporary file.
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        const int synced = fsync(fd) == 0 ? 0 : errno;
        close(fd);
        if (synced != 0) return synced;
        if (rename(path_.c_str(), target.c_str()) != 0) return errno;
        // A cleared path marks the file as committed, so the destructor leaves the renamed target
        // alone.
        path_.clear();
        return 0;
    }

private:
    std::string path_;
    std::string folder_;
    int error_ = 0;
};

// Borrows the workbook and the column list, so the columns vector must outlive it. Its three
// formats are made once and belong to the workbook.
class Writer {
public:
    Writer(lxw_workbook* workbook, const std::vector<SheetColumn>& columns)
        : workbook_(workbook), columns_(columns) {
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        datetime_ = workbook_add_format(workbook_);
        format_set_num_format(datetime_, "yyyy-mm-dd hh:mm:ss");
        date_ = workbook_add_format(workbook_);
        format_set_num_format(date_, "yyyy-mm-dd");
    }

    // Adds a sheet with the columns' pixel widths, the first row frozen, an autofilter and bold
    // titles; returns null when the library refuses the sheet.
    lxw_worksheet* begin_sheet(const std::string& name, int64_t data_rows) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.c_str());
        if (!sheet) return nullptr;
        const auto count = static_cast<lxw_col_t>(columns_.size());
        for (lxw_col_t c = 0; c < count; ++c) {
            if (columns_[c].width > 0)
                worksheet_set_column_pixels(sheet, c, c, static_cast<uint32_t>(columns_[c].width), nullptr);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        // With data_rows of 3 the filter spans rows 0 to 3, that is the header and three data
        // rows; a list without columns has no last column and gets no filter.
        if (count > 0) worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(data_rows), count - 1);
        for (lxw_col_t c = 0; c < count; ++c) write_text(sheet, 0, c, columns_[c].title, bold_);
        return sheet;
    }

    void write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text) {
        // A blank cell writes nothing. Dates and date-times go out as their serial number with the
        // matching display format, so Excel sorts and filters them as dates.
        const TypedCell cell = type_cell(text, columns_[column].kind);
        switch (cell.type) {
            case TypedCell::Type::Blank: break;
            case TypedCell::Type::Number: worksheet_write_number(sheet, row, column, cell.number, nullptr); break;
            case TypedCell::Type::Date: worksheet_write_number(sheet, row, column, cell.number, date_); break;
            case TypedCell::Type::DateTime:
                worksheet_write_number(sheet, row, column, cell.number, datetime_);
                break;
            case TypedCell::Type::Text: write_text(sheet, row, column, text, nullptr); break;
        }
    }

private:
    // Written as a string cell, so "=SUM(A1:A9)" stays the text it is.
    void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text,
                    lxw_format* format) {
        if (text.size() <= kMaxCellChars) {
            worksheet_write_string(sheet, row, column, text.c_str(), format);
            return;
        }
        // At most kMaxCellChars bytes is at most kMaxCellChars characters.
        const std::string cut(cut_utf8(text, kMaxCellChars));
        worksheet_write_string(sheet, row, column, cut.c_str(), format);
    }

    lxw_workbook* workbook_;
    const std::vector<SheetColumn>& columns_;
    lxw_format* bold_ = nullptr;
    lxw_format* datetime_ = nullptr;
    lxw_format* date_ = nullptr;
};

std::string library_failure(lxw_error error, int system_error) {
    std::string detail = lxw_strerror(error);
    if (system_error != 0) detail += std::string(": ") + std::strerror(system_error);
    return detail;
}

}  // namespace

// Empty text stays Blank. Any other text starts as Text and becomes a value only when it reads as
// its column's kind.
TypedCell type_cell(const std::string& text, ColumnKind kind) {
    TypedCell cell;
    if (text.empty()) return cell;
    cell.type = TypedCell::Type::Text;
    switch (kind) {
        case ColumnKind::Text: break;
        case ColumnKind::Whole:
        case ColumnKind::Hours: {
            double value = 0;
            if (!read_plain_number(text, value)) break;
            // A Whole column takes only integral values: "5" and "5.0" become 5 and "5.5" stays
            // text, while an Hours column would write 5.5.
            if (kind == ColumnKind::Whole && value != std::trunc(value)) break;
            cell.type = TypedCell::Type::Number;
            cell.number = value;
            break;
        }
        case ColumnKind::DateTime: {
            bool ok = false;
            const DateTime t = text_to_datetime(text, &ok);
            if (!ok) break;
            // Seconds since the Unix epoch become a serial day count; 86400 seconds gives 1 +
            // 25569 = 25570, and noon of that day adds 0.5.
            const double serial = static_cast<double>(t.seconds) / 86400.0 + kUnixEpochSerial;
            // Earlier dates go out as the text they were.
            if (serial < kFirstSafeSerial) break;
            // A text that names no time of day is a date.
            const bool has_time = text.find("时") != std::string::npos || text.find(':') != std::string::npos ||
                                  t.seconds % 86400 != 0;
            // "2020年1月2日" at midnight becomes a Date, while "2020年1月2日0时0分0秒" contains 时 and
            // becomes a DateTime.
            cell.type = has_time ? TypedCell::Type::DateTime : TypedCell::Type::Date;
            cell.number = serial;
            break;
        }
    }
    return cell;
}

// Builds the name of sheet `sheet_index`. Forbidden characters become '_', leading and trailing
// apostrophes go, and an empty result becomes "Sheet1". From the second sheet on, the suffix "
// (n)" with n = index + 1 is added.
std::string sheet_name(const std::string& name, int sheet_index) {
    // Excel counts UTF-16 units; a character beyond the basic plane counts twice.
    auto units = [](std::string_view s) {
        size_t n = 0;
        for (unsigned char ch : s) {
            // Each non-continuation byte starts one character; a lead byte from 0xF0 up starts a
            // four-byte character, which is two UTF-16 units.
            if ((ch & 0xC0) != 0x80) n += ch >= 0xF0 ? 2 : 1;
        }
        return n;
    };
    std::string base;
    // strchr also matches the terminating null, so a null byte is tested apart and kept as it is.
    for (char ch : name) base += std::strchr("[]:*?/\\", ch) && ch != '\0' ? '_' : ch;
    while (!base.empty() && base.front() == '\'') base.erase(base.begin());
    while (!base.empty() && base.back() == '\'') base.pop_back();
    if (base.empty()) base = "Sheet1";
    const std::string suffix = sheet_index > 0 ? " (" + std::to_string(sheet_index + 1) + ")" : "";
    // The suffix is ASCII, so its bytes equal its units; for index 2 it is " (3)", which leaves
    // four units fewer for the base.
    const size_t room = LXW_SHEETNAME_MAX - suffix.size();
    // Drops the last whole character until the base fits beside the suffix.
    while (units(base) > room) {
        size_t end = base.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
        base.erase(end);
    }
    // Cutting may have uncovered an apostrophe at the end.
    while (!base.empty() && base.back() == '\'') base.pop_back();
    return base + suffix;
}

ExportResult write_xlsx(const std::string& path, const std::vector<SheetColumn>& all_columns,
                        const ExportRows& rows, const ExportOptions& options, const ExportProgress& progress) {
    // Columns beyond the library's column limit are dropped.
    const std::vector<SheetColumn> columns(
        all_columns.begin(), all_columns.begin() + std::min<size_t>(all_columns.size(), LXW_COL_MAX));
    // A rows_per_sheet of 0 or less becomes one row per sheet, and more than a sheet holds becomes
    // kMaxRowsPerSheet.
    const int64_t per_sheet = std::clamp<int64_t>(options.rows_per_sheet, 1, kMaxRowsPerSheet);
    const int64_t every = std::max<int64_t>(options.progress_every, 1);
    const int64_t total = std::max<int64_t>(rows.count(), 0);
    // Rounds up: 2,500,000 rows at 1,048,575 per sheet make 3 sheets. An empty list still makes
    // one sheet with its header.
    const int sheets = static_cast<int>(std::max<int64_t>(1, (total + per_sheet - 1) / per_sheet));

    TemporaryFile temporary{std::filesystem::path(path)};
    // Fails before any work when the temporary file cannot be made, giving the system's reason.
    if (!temporary.created()) return failure_from_errno(temporary.error());

    // The library keeps each sheet's rows in temporary files until the end: in the
    // target's folder they fill the disk the file goes to, not /tmp, which may be
    // memory, and a disk that fills up shows in the final write.
    std::string scratch = temporary.folder();
    lxw_workbook_options workbook_options{};
    workbook_options.constant_memory = LXW_TRUE;
    // tmpdir takes a char pointer, so the folder is held in `scratch`, which lives until the
    // workbook is closed.
    workbook_options.tmpdir = scratch.data();
    lxw_workbook* workbook = workbook_new_opt(temporary.path().c_str(), &workbook_options);
    if (!workbook) return failure(ExportOutcome::WriteFailed, "workbook_new_opt");

    Writer writer(workbook, columns);
    std::vector<std::string> cells(columns.size());
    int64_t written = 0;
    for (int s = 0; s < sheets; ++s) {
        // Sheet s takes rows first to first + count - 1, and the last sheet takes whatever is
        // left.
        const int64_t first = s * per_sheet;
        const int64_t count = std::min(per_sheet, total - first);
        lxw_worksheet* sheet = writer.begin_sheet(sheet_name(options.sheet_name, s), count);
        if (!sheet) {
            lxw_workbook_free(workbook);
            return failure(ExportOutcome::WriteFailed, "workbook_add_worksheet");
        }
        for (int64_t i = 0; i < count; ++i) {
            rows.read(first + i, cells);
            // Row 0 holds the header, so data row i goes to sheet row i + 1.
            const auto row = static_cast<lxw_row_t>(i + 1);
            for (size_t c = 0; c < cells.size(); ++c)
                writer.write_cell(sheet, row, static_cast<lxw_col_t>(c), cells[c]);
            ++written;
            // With progress_every 4096 the callback sees 4096, 8192 and so on; a final partial
            // batch is not reported. A false answer frees the workbook unwritten, and the
            // temporary file is deleted on return.
            if (progress && written % every == 0 && !progress(written)) {
                lxw_workbook_free(workbook);
                return failure(ExportOutcome::Cancelled, {});
            }
        }
    }

    // errno is cleared so that after a failed close it can only hold an error from the close
    // itself; 0 then means the library gave no system reason.
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        const int system_error = errno;
        ExportOutcome outcome = outcome_of_errno(system_error);
        // A failure on a folder with no free blocks reads as DiskFull even when errno names
        // something else.
        if (outcome != ExportOutcome::DiskFull && folder_is_full(temporary.folder()))
            outcome = ExportOutcome::DiskFull;
        // The folder existed when the temporary file was made, so a missing-file error here is
        // reported as a plain write failure.
        if (outcome == ExportOutcome::FolderMissing) outcome = ExportOutcome::WriteFailed;
        return failure(outcome, library_failure(closed, system_error));
    }
    // The target name appears only now; a failed flush or rename leaves any old target untouched
    // and removes the temporary file.
    if (const int error = temporary.commit(path); error != 0) return failure_from_errno(error);

    ExportResult result;
    result.outcome = ExportOutcome::Written;
    result.rows = written;
    result.sheets = sheets;
    return result;
}

}  // namespace qinghe
