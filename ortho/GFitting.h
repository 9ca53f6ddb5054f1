#pragma once
// Least squares on general matrices and planar transformation fitting.

#include "GMatrix.h"
#include "GMatrix2d.h"

// Least-squares (more rows than columns) or smallest-norm (fewer rows) solution
// of A x = b; empty when the normal equations are singular. Mismatched row
// counts give a column of A's column count holding 1 in its first element.
GMatrix ls_method(const GMatrix& A, const GMatrix& b);
// Similarity (turn, uniform scale, shift) fitted to n point pairs; identity for
// fewer than two pairs or no solution. At most 32767 pairs are used.
GMatrix2d Helmert(const GPoint* from, const GPoint* to, int n);
// Affine transformation fitted to n point pairs; identity for fewer than three
// pairs or no solution. At most 65535 pairs are used.
GMatrix2d Affine(const GPoint* from, const GPoint* to, int n);
