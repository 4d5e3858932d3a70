// Builds tarven.html from its template. Each @NAME@ in the template gives
// way to the file NAME beside it (the page's style and scripts), or to what
// is generated here: the WebAssembly module, compressed by zlib (which
// the page's inflate.js undoes) and in base64, and the rows of the
// sense key and error code tables with their fallback texts, from the very
// definitions that the program's lookups use, so that the tables a user
// browses cannot drift from the texts the program prints.
//
// Usage: build_page TEMPLATE.html MODULE.wasm OUTPUT.html
#include "sense/sense_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace {

using namespace tarven;

std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::FILE* const in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        bytes.append(chunk.data(), got);
    }
    const bool failed = std::ferror(in) != 0;
    static_cast<void>(std::fclose(in));
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

std::string base64(std::string_view bytes)
{
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
                              << 16U;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8U;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[at + 2]);
        }
        out += digits[(group >> 18U) & 63U];
        out += digits[(group >> 12U) & 63U];
        out += left > 1 ? digits[(group >> 6U) & 63U] : '=';
        out += left > 2 ? digits[group & 63U] : '=';
    }
    return out;
}

// The zlib stream of the bytes, at the best compression: the module is
// most of the page's size.
std::optional<std::string> compress(std::string_view bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<Bytef> out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::string escape_html(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A number as the BIOS shows it and as the command line takes it: 0x11 = 17.
std::string both_forms(unsigned value)
{
    std::array<char, 16> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "0x%02X = %u", value, value));
    return text.data();
}

// One row a line; the cells' closing tags, which HTML implies, are left
// out to keep the page small.
std::string sense_key_rows()
{
    std::string out;
    for (std::size_t key = 0; key < sense_key_names.size(); ++key) {
        out.append("<tr><td>").append(both_forms(static_cast<unsigned>(key)));
        out.append("<td>").append(escape_html(sense_key_names[key])).append("</tr>\n");
    }
    return out;
}

std::string error_code_rows_html()
{
    std::string out;
    for (const ErrorCodeRow& row : error_code_rows) {
        out.append("<tr><td>").append(both_forms(row.code));
        out.append("<td>").append(both_forms(row.qualifier));
        out.append("<td>").append(escape_html(row.text)).append("</tr>\n");
    }
    return out;
}

// What stands for @NAME@: generated, or the file NAME beside the template.
std::optional<std::string> replacement(std::string_view name,
                                       const std::filesystem::path& template_folder,
                                       std::string_view module)
{
    if (name == "module") {
        const std::optional<std::string> compressed = compress(module);
        if (!compressed) {
            return std::nullopt;
        }
        return base64(*compressed);
    }
    if (name == "sense-key-rows") {
        return sense_key_rows();
    }
    if (name == "error-code-rows") {
        return error_code_rows_html();
    }
    if (name == "unknown-text") {
        return escape_html(unknown_text);
    }
    if (name == "vendor-unique-text") {
        return escape_html(vendor_unique_text);
    }
    if (name.find('.') != std::string_view::npos && name.find('/') == std::string_view::npos) {
        return read_file(template_folder / name);
    }
    return std::nullopt;
}

bool is_name_character(char c)
{
    return (c >= 'a' && c <= 'z') || c == '-' || c == '.';
}

// Fills in the template; an @ that does not begin a name stays as it is
// (CSS's @media). Gives no page when a name is unknown or its file unread.
std::optional<std::string> fill_in(std::string_view page_template,
                                   const std::filesystem::path& template_folder,
                                   std::string_view module)
{
    std::string out;
    std::size_t at = 0;
    while (at < page_template.size()) {
        const std::size_t sign = page_template.find('@', at);
        if (sign == std::string_view::npos) {
            out.append(page_template.substr(at));
            break;
        }
        std::size_t end = sign + 1;
        while (end < page_template.size() && is_name_character(page_template[end])) {
            ++end;
        }
        out.append(page_template.substr(at, sign - at));
        if (end == sign + 1 || end == page_template.size() || page_template[end] != '@') {
            out += '@';
            at = sign + 1;
            continue;
        }
        const std::string_view name = page_template.substr(sign + 1, end - sign - 1);
        std::optional<std::string> text = replacement(name, template_folder, module);
        if (!text) {
            static_cast<void>(std::fprintf(stderr, "build_page: nothing to put for @%.*s@\n",
                                           static_cast<int>(name.size()), name.data()));
            return std::nullopt;
        }
        out.append(*text);
        at = end + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 4) {
        static_cast<void>(
            std::fputs("usage: build_page TEMPLATE.html MODULE.wasm OUTPUT.html\n", stderr));
        return 1;
    }
    const std::filesystem::path template_path = arguments[1];
    const std::optional<std::string> page_template = read_file(template_path);
    const std::optional<std::string> module = read_file(arguments[2]);
    if (!page_template || !module) {
        std::perror(page_template ? arguments[2] : arguments[1]);
        return 1;
    }
    const std::optional<std::string> page =
        fill_in(*page_template, template_path.parent_path(), *module);
    if (!page) {
        return 1;
    }

    std::FILE* const out = std::fopen(arguments[3], "wb");
    if (out == nullptr) {
        std::perror(arguments[3]);
        return 1;
    }
    const bool written = std::fwrite(page->data(), 1, page->size(), out) == page->size();
    // A half-written page must not pass for the built one.
    if (std::fclose(out) != 0 || !written) {
        std::perror(arguments[3]);
        static_cast<void>(std::remove(arguments[3]));
        return 1;
    }
    return 0;
}
