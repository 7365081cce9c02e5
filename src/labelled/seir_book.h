// The book the labelled SEIR sampler runs on.
#ifndef CONTAGIUM_LABELLED_SEIR_BOOK_H
#define CONTAGIUM_LABELLED_SEIR_BOOK_H

#include "seir_scratch_book.h"

namespace contagium {
namespace labelled {

using SeirBook = SeirScratchBook;

}  // namespace labelled
}  // namespace contagium

#endif
