// The pages of a PDF file that Qt's printer wrote, read plainly: each page
// object names its size (/MediaBox [0 0 WIDTH HEIGHT], in points) in the
// clear, whatever the compressed page contents hold; so does the file's
// information its title.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kalv::test_support {

struct PdfPageSize {
    double width = 0;
    double height = 0;
};

// The sizes of the file's pages in their order; none when it is no PDF.
inline std::vector<PdfPageSize> pdf_page_sizes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<PdfPageSize> pages;
    if (bytes.rfind("%PDF", 0) != 0) return pages;
    const std::string key = "/MediaBox [";
    for (std::size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + key.size())) {
        std::istringstream box(bytes.substr(at + key.size(), 80));
        double left = 0, bottom = 0;
        PdfPageSize page;
        if (box >> left >> bottom >> page.width >> page.height) pages.push_back(page);
    }
    return pages;
}

// The document's title in the file's information (/Title, which Qt writes
// as UTF-16 after its byte-order mark); empty when there is none. Enough
// for the plain names of the tests.
inline std::string pdf_title(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = "/Title (\xFE\xFF";
    const std::size_t at = bytes.find(key);
    if (at == std::string::npos) return {};
    std::string title;
    for (std::size_t i = at + key.size(); i + 1 < bytes.size() && bytes[i] != ')'; i += 2) title += bytes[i + 1];
    return title;
}

}  // namespace kalv::test_support
