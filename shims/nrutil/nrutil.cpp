#include "nrutil/nrutil.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace nr {

namespace {

// One spare element in front of every block, so that the offset pointer of
// a range starting at index 1 still points into the block.
constexpr long spare = 1;

// Elements of [low, high] plus the spare one; 0 when the range is wider
// than memory can hold or runs backwards by more than an empty range.
size_t elements(long low, long high, size_t size)
{
    if (high < low - 1) {
        return 0;
    }
    const auto count = static_cast<unsigned long>(high) - static_cast<unsigned long>(low) + 1 + spare;
    if (count > std::numeric_limits<size_t>::max() / size) {
        return 0;
    }
    return count;
}

} // namespace

void nrerror(const char* text)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n%s\n...now exiting to system...\n", text);
    std::exit(1);
}

float* vector(long nl, long nh)
{
    const size_t count = elements(nl, nh, sizeof(float));
    auto* v = count ? static_cast<float*>(std::malloc(count * sizeof(float))) : nullptr;
    if (!v) {
        nrerror("allocation failure in vector()");
    }
    return v + spare - nl;
}

void free_vector(float* v, long nl, long)
{
    std::free(v + nl - spare);
}

float** matrix(long nrl, long nrh, long ncl, long nch)
{
    // A matrix has at least one row and one column: its rows point into
    // one block of cells.
    const size_t rows = nrh >= nrl ? elements(nrl, nrh, sizeof(float*)) : 0;
    auto** m = rows ? static_cast<float**>(std::malloc(rows * sizeof(float*))) : nullptr;
    if (!m) {
        nrerror("allocation failure 1 in matrix()");
    }
    m += spare - nrl;
    const size_t columns = nch >= ncl ? elements(ncl, nch, sizeof(float)) - spare : 0;
    const size_t cells =
        columns && rows - spare <= (std::numeric_limits<size_t>::max() / sizeof(float) - spare) / columns
            ? (rows - spare) * columns + spare
            : 0;
    m[nrl] = cells ? static_cast<float*>(std::malloc(cells * sizeof(float))) : nullptr;
    if (!m[nrl]) {
        std::free(m + nrl - spare);
        nrerror("allocation failure 2 in matrix()");
    }
    m[nrl] += spare - ncl;
    for (long i = nrl + 1; i <= nrh; ++i) {
        m[i] = m[i - 1] + columns;
    }
    return m;
}

void free_matrix(float** m, long nrl, long, long ncl, long)
{
    std::free(m[nrl] + ncl - spare);
    std::free(m + nrl - spare);
}

} // namespace nr
