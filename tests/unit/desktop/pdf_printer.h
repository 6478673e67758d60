// A printer on a PDF file, as Qt's print dialog sets one up for "Print to
// File (PDF)": A4, portrait, at the printer's high resolution.
#pragma once

#include <QPrinter>
#include <QString>

#include <memory>
#include <string>

namespace kalv::test_support {

inline std::unique_ptr<QPrinter> pdf_printer(const std::string& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file));
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

}  // namespace kalv::test_support
