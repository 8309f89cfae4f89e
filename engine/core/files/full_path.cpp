/*
 * Turns a path, absolute or relative to a base folder, into an absolute one in a buffer of
 * kFilePathLimit bytes, resolving "." and ".." and skipping empty components. StartPath writes the
 * root that the path's form calls for, then BuildFullPath walks the remaining components one at a
 * time into a PathBuilder, which can upper-case ASCII letters and keeps each double-byte character
 * whole, so a trail byte is never taken for a separator and never changed. For example,
 * "..\B\c.txt" on the base "C:\GAME\" gives "C:\GAME", then "C:", then "C:\B\c.txt" (upper-cased
 * when the rules ask for it).
 */
#include "engine/core/files/full_path.h"

#include <cstring>

#include "engine/core/files/file_access.h"
#include "engine/core/helpers/string_helpers.h"

namespace {

char Upper(char c, bool upperCase) {
    return upperCase && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

class PathBuilder {
  public:
    PathBuilder(char* out, bool upperCase) : out_(out), upperCase_(upperCase) { out_[0] = 0; }
    bool Append(const char* text, int length) {
        // Fails before writing anything when the text wouldn't fit with its terminating zero, so a
        // result is never cut short.
        if (length_ + length >= kFilePathLimit) return false;
        for (int i = 0; i < length; ++i) {
            // A lead byte that is the last byte of the text has no trail to pair with and is
            // copied alone.
            bool lead = IsLeadByte(uint8_t(text[i])) && i + 1 < length;
            out_[length_++] = Upper(text[i], upperCase_);
            if (lead) out_[length_++] = text[++i];
        }
        out_[length_] = 0;
        return true;
    }
    bool AppendComponent(const char* name, int length) { return Append("\\", 1) && Append(name, length); }
    // Drops the last component: back to the previous "\" or "/"; a ":" stays.
    void DropLast() {
        // Scans from the start, because only a forward walk can tell a trail byte from a
        // separator; "C:\GAME" is cut at index 2 to "C:", and "C:" stays "C:".
        int cut = 0;
        for (int i = 0; i < length_; ++i) {
            if (IsLeadByte(uint8_t(out_[i])) && i + 1 < length_)
                ++i;
            else if (IsPathSeparator(out_[i]))
                cut = i;
            else if (out_[i] == ':')
                cut = i + 1;
        }
        length_ = cut;
        out_[length_] = 0;
    }
    void DropTrailingSeparator() {
        if (length_ > 0 && IsPathSeparator(out_[length_ - 1]) && !EndsInTrailByte()) out_[--length_] = 0;
    }
    bool Fail() {
        out_[0] = 0;
        return false;
    }

  private:
    // Walks forward from the start for the same reason: a trail byte may have the separator's
    // value, and only pairing bytes from the start tells the two apart.
    bool EndsInTrailByte() const {
        int i = 0;
        bool trail = false;
        while (i < length_) {
            trail = IsLeadByte(uint8_t(out_[i])) && i + 1 < length_;
            i += trail ? 2 : 1;
        }
        return trail;
    }
    char* out_;
    int length_ = 0;
    bool upperCase_;
};

// The start of the result by the form of the path; returns the index where reading resumes, or -1.
int StartPath(PathBuilder& result, const char* path, const char* base, FullPathRules rules) {
    // Two equal leading separators start a network path; the root is a single "\" because the
    // first component's own "\" turns it into "\\".
    if (IsPathSeparator(path[0]) && path[1] == path[0]) return result.Append("\\", 1) ? 2 : -1;
    // A single leading separator means the root of the base's drive, which is the base's first two
    // bytes, such as "C:".
    if (IsPathSeparator(path[0])) return result.Append(base, int(strnlen(base, 2))) ? 1 : -1;
    if (path[0] != 0 && path[1] == ':') {
        if (!result.Append(path, 2)) return -1;
        // With no separator after the drive, as in "C:foo", reading resumes at "foo" and the
        // result is "C:\foo", not a path from that drive's current folder.
        bool slash = rules.anySlashAfterDrive ? IsPathSeparator(path[2]) : path[2] == '\\';
        return slash ? 3 : 2;
    }
    // A relative path starts from the whole base, with its trailing separator dropped so that the
    // first component's "\" isn't doubled.
    if (!result.Append(base, int(std::strlen(base)))) return -1;
    result.DropTrailingSeparator();
    return 0;
}

}  // namespace

int BuildFullPath(const char* path, const char* base, char* out, FullPathRules rules) {
    PathBuilder result(out, rules.upperCase);
    // With no path, the result is the base itself.
    if (path == nullptr) return result.Append(base, int(std::strlen(base))) ? 0 : (result.Fail(), -1);
    int i = StartPath(result, path, base, rules);
    if (i < 0) return result.Fail(), -1;
    int start = i;
    for (;;) {
        char c = path[i];
        // Skips a double-byte character as a unit so that its trail byte isn't read as a
        // separator; a lead byte just before the terminator is taken alone.
        if (c != 0 && IsLeadByte(uint8_t(c)) && path[i + 1] != 0) {
            i += 2;
            continue;
        }
        if (c != 0 && !IsPathSeparator(c)) {
            ++i;
            continue;
        }
        const char* name = path + start;
        int length = i - start;
        bool ok = true;
        if (c == 0) {
            if (length > 0) ok = result.AppendComponent(name, length);
        } else if (length == 2 && name[0] == '.' && name[1] == '.') {
            result.DropLast();
        } else if (length > 0 && !(length == 1 && name[0] == '.')) {
            ok = result.AppendComponent(name, length);
        }
        if (!ok) return result.Fail(), -1;
        if (c == 0) return 0;
        start = ++i;
    }
}

int ConvertToFullPath(const char* path, char* out, const char* base) {
    char current[kFilePathLimit];
    // With no base, the current folder is read into a local buffer and used for this call only.
    if (base == nullptr) {
        current[0] = 0;
        CallFileGetCurrentDir(current);
        base = current;
    }
    return BuildFullPath(path, base, out, FullPathRules{false, true});
}

int ConvertToFullPathPublic(const char* path, char* out, const char* base) {
    return ConvertToFullPath(path, out, base);
}
