/*
 * Chooses a content type from the leading bytes of a body and, failing that, from the suffix of
 * its path. sniff_content_type tries signatures in order and returns at the first match, passing
 * to the small sniffers where a container, frame header or markup needs a closer look.
 * content_type_for joins the two steps. The returned views refer to string literals, so they stay
 * valid after the input is gone.
 */
#include "content_type.h"

#include <array>
#include <cstdint>

namespace quarvel::shell {
namespace {

// The length is tested first because substr throws when `at` lies past the end; short input simply
// does not match.
bool starts(std::string_view b, std::string_view magic, std::size_t at = 0) {
  return b.size() >= at + magic.size() && b.substr(at, magic.size()) == magic;
}

// Reads past the end give 0, so callers must test the size where a real 0 and a missing byte
// differ.
std::uint8_t byte(std::string_view b, std::size_t i) {
  return i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0;
}

using namespace std::string_view_literals;

// ISO base media (MP4, QuickTime, HEIF/AVIF, M4A...): "ftyp" at offset 4, then the major brand.
std::optional<std::string_view> sniff_ftyp(std::string_view b) {
  // The "ftyp" test proves only 8 bytes; the brand fills bytes 8 to 11, so 12 are needed.
  if (!starts(b, "ftyp"sv, 4) || b.size() < 12) return std::nullopt;
  std::string_view brand = b.substr(8, 4);
  if (brand == "avif"sv || brand == "avis"sv) return "image/avif"sv;
  if (brand == "heic"sv || brand == "heix"sv || brand == "heim"sv || brand == "heis"sv)
    return "image/heic"sv;
  if (brand == "mif1"sv || brand == "msf1"sv) return "image/heif"sv;
  if (brand == "M4A "sv || brand == "M4B "sv) return "audio/m4a"sv;
  if (brand == "M4V "sv || brand == "M4VH"sv || brand == "M4VP"sv) return "video/x-m4v"sv;
  if (brand == "qt  "sv) return "video/quicktime"sv;
  if (brand == "3gp4"sv || brand == "3gp5"sv || brand == "3ge6"sv || brand == "3gp6"sv)
    return "video/3gpp"sv;
  if (brand == "isom"sv || brand == "iso2"sv || brand == "iso5"sv || brand == "iso6"sv ||
      brand == "mp41"sv || brand == "mp42"sv || brand == "avc1"sv || brand == "dash"sv ||
      brand == "MSNV"sv || brand == "NDAS"sv || brand == "F4V "sv || brand == "mmp4"sv)
    return "video/mp4"sv;
  return std::nullopt;
}

// Matroska/WebM: the EBML header, then a DocType element naming "webm" or "matroska".
std::optional<std::string_view> sniff_ebml(std::string_view b) {
  if (!starts(b, "\x1A\x45\xDF\xA3"sv)) return std::nullopt;
  // The names are searched as plain text within at most 4096 bytes instead of walking the
  // elements. The cap keeps the search short on large bodies.
  std::string_view head = b.substr(0, std::min<std::size_t>(b.size(), 4096));
  if (head.find("webm"sv) != std::string_view::npos) return "video/webm"sv;
  if (head.find("matroska"sv) != std::string_view::npos) return "video/x-matroska"sv;
  return std::nullopt;
}

// MPEG audio without an ID3 tag: an 11-bit frame sync and a valid layer (not the ADTS layer 0).
std::optional<std::string_view> sniff_mpeg_audio(std::string_view b) {
  // For FF FB 90 the top three bits of FB complete the sync, FB & 06 = 02 is a valid layer, FB &
  // 18 = 18 a valid version, and 90 passes both tests below, so the result is audio/mpeg.
  if (b.size() < 3 || byte(b, 0) != 0xFF) return std::nullopt;
  std::uint8_t b1 = byte(b, 1);
  if ((b1 & 0xE0) != 0xE0) return std::nullopt;
  if ((b1 & 0x06) == 0) {  // layer bits 00: ADTS AAC (0xFFF1 / 0xFFF9)
    if (b1 == 0xF1 || b1 == 0xF9) return "audio/aac"sv;
    return std::nullopt;
  }
  if ((b1 & 0x18) == 0x08) return std::nullopt;  // reserved version
  std::uint8_t b2 = byte(b, 2);
  // This also turns away FF FE 3C, a UTF-16 byte-order mark before "<", since 3C & 0C = 0C. Such
  // text therefore goes on to sniff_xml.
  if ((b2 & 0xF0) == 0xF0 || (b2 & 0x0C) == 0x0C) return std::nullopt;  // bad bitrate / rate
  return "audio/mpeg"sv;
}

bool is_html_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Changes ASCII letters only, whatever the locale; kOpenings must stay in upper case for the
// comparison to work.
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Skips leading white space, then a case-insensitive markup opening followed by a space or ">".
bool sniff_html(std::string_view b) {
  static constexpr std::array<std::string_view, 17> kOpenings = {"<!DOCTYPE HTML",
                                                                 "<HTML",
                                                                 "<HEAD",
                                                                 "<SCRIPT",
                                                                 "<IFRAME",
                                                                 "<H1",
                                                                 "<DIV",
                                                                 "<FONT",
                                                                 "<TABLE",
                                                                 "<A",
                                                                 "<STYLE",
                                                                 "<TITLE",
                                                                 "<B",
                                                                 "<BODY",
                                                                 "<BR",
                                                                 "<P",
                                                                 "<!--"};
  std::size_t i = 0;
  while (i < b.size() && is_html_space(b[i])) ++i;
  std::string_view rest = b.substr(i);
  for (std::string_view open : kOpenings) {
    // One byte must follow the opening, so a body of just "<html" does not match.
    if (rest.size() <= open.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < open.size() && same; ++k) same = upper(rest[k]) == open[k];
    if (!same) continue;
    // The next byte keeps short openings from matching longer names: "<body>" fails at "<B", where
    // "o" follows, and matches at "<BODY".
    char next = rest[open.size()];
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

// A UTF-8 mark is skipped; without any mark the text must start with "<?xml" at byte 0, as leading
// white space is not accepted.
bool sniff_xml(std::string_view b) {
  if (starts(b, "\xEF\xBB\xBF"sv))
    b.remove_prefix(3);
  else if (starts(b, "\xFE\xFF"sv) || starts(b, "\xFF\xFE"sv)) {
    // UTF-16 with a byte-order mark: "<?xml" in 16-bit units.
    bool be = byte(b, 0) == 0xFE;
    std::string_view x = "<?xml";
    for (std::size_t k = 0; k < x.size(); ++k) {
      // Two mark bytes come first, so the last unit, k = 4, sits at 10 and 12 bytes are needed in
      // all. After FE FF the high byte leads: "<" is 00 3C.
      std::size_t at = 2 + 2 * k;
      if (b.size() < at + 2) return false;
      char hi = b[at + (be ? 0 : 1)], lo = b[at + (be ? 1 : 0)];
      if (hi != 0 || lo != x[k]) return false;
    }
    return true;
  }
  return starts(b, "<?xml"sv);
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::string_view b) {
  // Applications and archives.
  if (starts(b, "\0asm"sv)) return "application/wasm"sv;
  if (starts(b, "%PDF"sv)) return "application/pdf"sv;
  if (starts(b,
             "\x7F"
             "ELF"sv))
    return "application/x-executable"sv;
  if (starts(b, "MZ"sv)) return "application/vnd.microsoft.portable-executable"sv;
  if (starts(b, "\xCA\xFE\xBA\xBE"sv) && byte(b, 7) < 0x2D && byte(b, 7) > 0)
    return "application/java-vm"sv;
  if (starts(b, "\xCF\xFA\xED\xFE"sv) || starts(b, "\xCE\xFA\xED\xFE"sv))
    return "application/x-mach-binary"sv;
  // The sv suffix keeps the zero bytes inside these literals. A plain literal converted to
  // string_view would stop at the first one, and one that starts with a zero byte would become
  // empty and match all input.
  if (starts(b, "SQLite format 3\0"sv)) return "application/vnd.sqlite3"sv;
  if (starts(b, "PK\x03\x04"sv) || starts(b, "PK\x05\x06"sv) || starts(b, "PK\x07\x08"sv))
    return "application/zip"sv;
  if (starts(b, "\x1F\x8B\x08"sv)) return "application/gzip"sv;
  if (starts(b, "BZh"sv)) return "application/x-bzip2"sv;
  if (starts(b,
             "\xFD"
             "7zXZ\0"sv))
    return "application/x-xz"sv;
  if (starts(b, "7z\xBC\xAF\x27\x1C"sv)) return "application/x-7z-compressed"sv;
  if (starts(b, "\x28\xB5\x2F\xFD"sv)) return "application/zstd"sv;
  if (starts(b, "Rar!\x1A\x07"sv)) return "application/vnd.rar"sv;
  if (starts(b, "ustar"sv, 257)) return "application/x-tar"sv;
  if (starts(b, "!<arch>\n"sv)) return "application/x-unix-archive"sv;
  if (starts(b, "\xED\xAB\xEE\xDB"sv)) return "application/x-rpm"sv;
  if (starts(b, "{\\rtf"sv)) return "application/rtf"sv;

  // Images.
  if (starts(b, "\xFF\xD8\xFF"sv)) return "image/jpeg"sv;
  if (starts(b, "\x89PNG\r\n\x1A\n"sv)) return "image/png"sv;
  if (starts(b, "GIF87a"sv) || starts(b, "GIF89a"sv)) return "image/gif"sv;
  // RIFF is a shared container, so the form name at offset 8 decides between WEBP here and WAVE
  // and AVI further down.
  if (starts(b, "RIFF"sv) && starts(b, "WEBP"sv, 8)) return "image/webp"sv;
  if (starts(b, "II*\0"sv) || starts(b, "MM\0*"sv)) return "image/tiff"sv;
  // Two letters alone would match ordinary text, so the 14-byte header and its zero bytes at 6 to
  // 9 are required too.
  if (starts(b, "BM"sv) && b.size() >= 14 && starts(b, "\0\0\0\0"sv, 6)) return "image/bmp"sv;
  if (starts(b, "\0\0\1\0"sv) && b.size() >= 6 && (byte(b, 4) | byte(b, 5)) != 0)
    return "image/vnd.microsoft.icon"sv;
  if (starts(b, "\0\0\2\0"sv) && b.size() >= 6) return "image/x-icon"sv;  // cursor
  if (starts(b, "8BPS"sv)) return "image/vnd.adobe.photoshop"sv;
  if (starts(b, "\xFF\x0A"sv) || starts(b, "\0\0\0\x0CJXL \r\n\x87\n"sv)) return "image/jxl"sv;
  if (starts(b, "\0\0\0\x0CjP  \r\n\x87\n"sv)) return "image/jp2"sv;
  // Only image brands are taken here; the others fall through to the second sniff_ftyp call below.
  if (auto t = sniff_ftyp(b); t && t->starts_with("image/")) return t;

  // Fonts. (WOFF and WOFF2 are typed as the web has long typed them.)
  if (starts(b, "wOFF"sv) || starts(b, "wOF2"sv)) return "application/font-woff"sv;
  if (starts(b, "\0\1\0\0\0"sv) || starts(b, "OTTO"sv)) return "application/font-sfnt"sv;

  // Audio.
  if (starts(b, "ID3"sv)) return "audio/mpeg"sv;
  if (starts(b, "OggS"sv)) return "audio/ogg"sv;
  if (starts(b, "fLaC"sv)) return "audio/x-flac"sv;
  if (starts(b, "RIFF"sv) && starts(b, "WAVE"sv, 8)) return "audio/x-wav"sv;
  if (starts(b, "FORM"sv) && starts(b, "AIFF"sv, 8)) return "audio/x-aiff"sv;
  if (starts(b, "MThd"sv)) return "audio/midi"sv;
  if (starts(b, "#!AMR"sv)) return "audio/amr"sv;
  if (auto t = sniff_mpeg_audio(b)) return t;

  // Video and other ISO media.
  if (auto t = sniff_ebml(b)) return t;
  if (auto t = sniff_ftyp(b)) return t;
  if (starts(b, "RIFF"sv) && starts(b, "AVI "sv, 8)) return "video/x-msvideo"sv;
  if (starts(b, "FLV\x01"sv)) return "video/x-flv"sv;
  // The fourth byte tells these apart from the icon signature 00 00 01 00 tested earlier.
  if (starts(b, "\0\0\1\xBA"sv) || starts(b, "\0\0\1\xB3"sv)) return "video/mpeg"sv;
  if (starts(b, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv)) return "video/x-ms-asf"sv;

  // Markup.
  if (sniff_html(b)) return "text/html"sv;
  if (sniff_xml(b)) return "text/xml"sv;
  return std::nullopt;
}

// The match is case-sensitive, and a path without a dot is compared whole, so "html" counts as a
// suffix.
std::string_view content_type_from_path(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::string_view suffix = dot == std::string_view::npos ? path : path.substr(dot + 1);
  if (suffix == "bin") return "application/octet-stream";
  if (suffix == "css" || suffix == "less" || suffix == "sass" || suffix == "styl")
    return "text/css";
  if (suffix == "csv") return "text/csv";
  if (suffix == "html") return "text/html";
  if (suffix == "ico") return "image/vnd.microsoft.icon";
  if (suffix == "js" || suffix == "mjs") return "text/javascript";
  if (suffix == "json") return "application/json";
  if (suffix == "jsonld") return "application/ld+json";
  if (suffix == "mp4") return "video/mp4";
  if (suffix == "rtf") return "application/rtf";
  if (suffix == "svg") return "image/svg+xml";
  if (suffix == "txt") return "text/plain";
  // An unknown suffix is taken as a page: "about" and "x.HTML" both give text/html.
  return "text/html";
}

std::string_view content_type_for(std::string_view bytes, std::string_view path) {
  // SVG goes by its suffix alone, because a file that opens with "<?xml" would be sniffed as
  // text/xml. For other paths the bytes win: PNG data named a.txt is image/png, while "let x" in
  // a.js matches no signature and falls back to text/javascript.
  if (!path.ends_with(".svg")) {
    if (auto sniffed = sniff_content_type(bytes); sniffed && *sniffed != "text/plain")
      return *sniffed;
  }
  return content_type_from_path(path);
}

}  // namespace quarvel::shell
