// The scripts the renderer evaluates in the page. Each is an expression
// whose value (or the value of the promise it gives) comes back by value.
#pragma once

namespace vantorel {

// Resolves with 1 once the document has loaded, its fonts are ready and
// every image has loaded or failed (at most 4000 ms for those), plus 60 ms;
// and at the latest 9000 ms after it started.
extern const char* const kReadyScript;

// Lays the A4 invoice (the element with classes iv and a4) out on pages of
// 794 × 1123 CSS pixels with 38 px margins, the items table continuing from
// page to page with its head repeated and "Page n of m" footers; two copies
// on one sheet make one page. The value is the page count, 0 without an
// invoice.
extern const char* const kPaginateScript;

// Readies the receipt (the element with classes iv and th) and gives its
// box in document coordinates {x, y, width, height}, or null.
extern const char* const kReceiptBoxScript;

}  // namespace vantorel
