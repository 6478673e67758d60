// Fixed-layout tables wider than the page: rather than have the page edge
// cut a line inside a number, the table goes on in further blocks of whole
// columns, each line led by its row's names.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kalv::core {

// Prints `texts` (the headings and the rows of one table, each with its
// carriage control; a line break starts a new line) whole when the longest
// line fits the page width. Else each block holds the columns that fit after
// the first `key` columns of every line, columns ending at `ends` (ascending
// positions past `key`); a block after the first begins with a blank line. A
// column wider than the page alone is cut at the edge. A quote takes no
// column, as in print.
void print_in_column_blocks(const std::vector<std::string>& texts, std::size_t key,
                            std::span<const std::size_t> ends);

// The ends of columns of these widths that follow the first `key` characters.
std::vector<std::size_t> column_ends(std::size_t key, std::span<const int> widths);

}  // namespace kalv::core
