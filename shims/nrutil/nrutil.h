#pragma once

// Vector and matrix allocators in the numerical-recipes style: each takes
// the lowest and highest index it must serve, both inclusive, and returns a
// pointer offset so that exactly those indices address the block (v[nl] to
// v[nh], m[nrl][ncl] to m[nrh][nch]). A matrix is one block of rows, row
// after row. A failed allocation, a vector range running backwards past
// empty, or a matrix without a row or a column ends the process with a
// message naming the allocator (nrerror).
namespace nr {

// Writes "Numerical Recipes run-time error...", the text and "...now
// exiting to system..." to standard error and exits with status 1.
[[noreturn]] void nrerror(const char* text);

float* vector(long nl, long nh);
void free_vector(float* v, long nl, long nh);

float** matrix(long nrl, long nrh, long ncl, long nch);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);

} // namespace nr
