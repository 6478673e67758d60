// TEXT-TO-CSV: converts a text listing, such as a saved print file, into a
// CSV file with the converter of the CSV copy.
#pragma once

namespace kalv::session {

// Converts the file on TEXTFILE into the CSV file on "CSV FILE" and reports
// the outcome in a box.
void run_text_to_csv_command();

}  // namespace kalv::session
