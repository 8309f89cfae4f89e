/*
 * Converts text between the Windows code pages listed here, UTF-8 and UTF-16 by means of iconv.
 * Converter owns one iconv handle, and Run pushes a whole text through it in chunks, either
 * failing on a sequence that does not convert or putting a replacement in its place.
 * IconvNameOfCodePage turns a code-page number into an iconv name, and CP_ACP and CP_OEMCP both
 * become CP932, the page GetACP and GetOEMCP report. MultiByteToWideChar and WideCharToMultiByte
 * pass through UTF-16LE and follow the Windows two-call pattern: a count of 0 returns the size
 * needed, and a buffer that is too small fails. Cp932ToUtf8 and Utf8ToCp932 leave ASCII text alone
 * and return their input when conversion fails.
 */
#include "platform/kernel/code_pages.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <vector>

#include "platform/kernel/kernel32.h"

namespace {

class Converter {
  public:
    // iconv_open takes the target first, so the arguments are swapped from the constructor's
    // order. A name iconv does not know leaves iconv_t(-1), which ok() tests and the destructor
    // skips.
    Converter(const char* from, const char* to) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return handle_ != iconv_t(-1); }

    // Converts one whole text. A sequence that does not convert fails the call, or, with a
    // replacement, is replaced by it and stepped over by `unit` bytes.
    bool Run(const char* in, size_t inBytes, std::string* out, const std::string* replacement = nullptr,
             size_t unit = 1, bool* replaced = nullptr) {
        out->clear();
        // Four output bytes per input byte plus 16 is only a starting size. When the output does
        // not fit, iconv fills the buffer and reports E2BIG. The loop then appends that output and
        // calls again, so no text is cut short.
        std::vector<char> buffer(inBytes * 4 + 16);
        char* source = const_cast<char*>(in);
        while (inBytes > 0) {
            char* target = buffer.data();
            size_t room = buffer.size();
            size_t result = iconv(handle_, &source, &inBytes, &target, &room);
            // Output is appended before the result is checked, so text converted before a bad
            // sequence is kept. This holds on the failing return too.
            out->append(buffer.data(), size_t(target - buffer.data()));
            // E2BIG only means the buffer filled, so conversion goes on. A result other than -1
            // means the input is used up. EILSEQ or EINVAL fall through to the replacement.
            if (result != size_t(-1) || errno == E2BIG) continue;
            if (!replacement) return false;
            *out += *replacement;
            if (replaced) *replaced = true;
            // The step is unit bytes, clamped to what is left. For example, with UTF-16 input and
            // unit 2, one unpaired code unit is skipped. With 1 byte left, only 1 is skipped.
            size_t skip = inBytes < unit ? inBytes : unit;
            source += skip;
            inBytes -= skip;
            // The shift state is reset so the skipped sequence leaves no partial state behind for
            // the bytes after it.
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        char* target = buffer.data();
        size_t room = buffer.size();
        // The final call with no input lets a stateful target write its closing sequence into the
        // buffer.
        iconv(handle_, nullptr, nullptr, &target, &room);
        out->append(buffer.data(), size_t(target - buffer.data()));
        return true;
    }

  private:
    iconv_t handle_;
};

}  // namespace

// Unsupported pages give nullptr, and both Windows conversion functions turn that into
// ERROR_INVALID_PARAMETER.
const char* IconvNameOfCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case CP_UTF8:
            return "UTF-8";
        default:
            return nullptr;
    }
}

// There is no replacement here, so any sequence that does not convert gives nullopt, and so does a
// name iconv does not know.
std::optional<std::string> ConvertEncoding(const char* from, const char* to, const std::string& text) {
    Converter converter(from, to);
    std::string out;
    if (!converter.ok() || !converter.Run(text.data(), text.size(), &out)) return std::nullopt;
    return out;
}

namespace {

// Both code pages write ASCII as it is: most paths and names need no converter (whose opening costs more
// than the file's own open).
bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string Cp932ToUtf8(const std::string& text) {
    if (IsAscii(text)) return text;
    // On failure the caller gets the original bytes rather than an empty string.
    return ConvertEncoding("CP932", "UTF-8", text).value_or(text);
}

std::string Utf8ToCp932(const std::string& text) {
    if (IsAscii(text)) return text;
    return ConvertEncoding("UTF-8", "CP932", text).value_or(text);
}

// Fixed at 932, matching the CP_ACP case of IconvNameOfCodePage.
UINT WINAPI GetACP() {
    return 932;
}

UINT WINAPI GetOEMCP() {
    return 932;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide,
                               int wideCount) {
    const char* name = IconvNameOfCodePage(codePage);
    // A count of 0 is rejected. A negative count means the input ends with a NUL.
    if (!name || !multiByte || multiByteCount == 0 || wideCount < 0 || (wideCount > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The +1 counts the terminating NUL, so the wide result counts and includes its own NUL.
    size_t bytes = multiByteCount < 0 ? std::strlen(multiByte) + 1 : size_t(multiByteCount);
    Converter converter(name, "UTF-16LE");
    // The replacement is '?' as two UTF-16LE bytes because it goes into UTF-16 output. Run's
    // default unit of 1 then skips one bad input byte at a time.
    const std::string questionMark("?\0", 2);
    std::string utf16;
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    // The strict flag turns any byte that does not convert into ERROR_NO_UNICODE_TRANSLATION
    // instead of a '?'.
    if (!converter.ok() || !converter.Run(multiByte, bytes, &utf16, strict ? nullptr : &questionMark)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    std::u16string decoded;
    // Byte pairs are rebuilt as little-endian code units. The i + 1 bound drops an odd trailing
    // byte.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        decoded.push_back(char16_t(uint8_t(utf16[i]) | (uint8_t(utf16[i + 1]) << 8)));
    if (wideCount == 0) return int(decoded.size());
    if (decoded.size() > size_t(wideCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, decoded.data(), decoded.size() * sizeof(WCHAR));
    return int(decoded.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideCount, LPSTR multiByte,
                               int multiByteCount, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    const char* name = IconvNameOfCodePage(codePage);
    if (!name || !wide || wideCount == 0 || multiByteCount < 0 || (multiByteCount > 0 && !multiByte)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t units = 0;
    // With a count of -1, the units are counted up to the NUL and the NUL is included, as in
    // MultiByteToWideChar.
    if (wideCount < 0) {
        while (wide[units]) ++units;
        ++units;
    } else {
        units = size_t(wideCount);
    }
    Converter converter("UTF-16LE", name);
    if (!converter.ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string in(reinterpret_cast<const char*>(wide), units * sizeof(WCHAR));
    // The default character is taken as a NUL-terminated string and inserted as it is, without
    // conversion to the target page.
    std::string replacement = defaultChar ? std::string(defaultChar) : std::string("?");
    bool usedDefault = false;
    std::string encoded;
    // With a replacement Run has no failing return, so its result goes unchecked. A unit of
    // sizeof(WCHAR) skips one UTF-16 code unit per bad sequence.
    converter.Run(in.data(), in.size(), &encoded, &replacement, sizeof(WCHAR), &usedDefault);
    if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (multiByteCount == 0) return int(encoded.size());
    if (encoded.size() > size_t(multiByteCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(multiByte, encoded.data(), encoded.size());
    return int(encoded.size());
}
