#pragma once

#include "features/printing/domain/page_format.h"

#include <QByteArray>

namespace velnora {

// A laid-out receipt: the PDF document, the format it was laid out on (with the height used) and
// the number of pages the layout produced. Printing needs exactly one page.
struct ReceiptPdfJob {
    QByteArray bytes;
    PageFormat format;
    int pageCount = 0;
};

} // namespace velnora
