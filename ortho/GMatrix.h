#pragma once
// Dense row-major matrix of doubles; may borrow a caller's array.

class GMatrix
{
public:
    GMatrix();
    // With elms: borrows the array as it is (never freed). Without: owned identity.
    GMatrix(unsigned short rows, unsigned short cols, double* elms = nullptr);
    GMatrix(const GMatrix& m);
    GMatrix& operator=(const GMatrix& m);
    virtual ~GMatrix();

    unsigned short Row() const { return rows_; }
    unsigned short Col() const { return cols_; }
    double* GetElms() { return elms_; }
    const double* GetElms() const { return elms_; }
    bool IsBorrowed() const { return borrowed_; }

    // Out of range (or no storage): reads 0, ignores the write.
    double Get(int r, int c) const;
    void Set(int r, int c, double v);

    GMatrix& Identity();
    GMatrix Transpose() const;
    // Square matrices only; out is assigned the inverse.
    bool Inverse(GMatrix* out) const;

protected:
    double* rowPtr(int r) const { return elms_ ? elms_ + r * cols_ : nullptr; }

private:
    void release();

    double* elms_ = nullptr;
    unsigned short rows_ = 0;
    unsigned short cols_ = 0;
    bool borrowed_ = false;
};

GMatrix operator+(const GMatrix& a, const GMatrix& b);
GMatrix operator-(const GMatrix& a, const GMatrix& b);
GMatrix operator*(const GMatrix& a, const GMatrix& b);
GMatrix operator*(const GMatrix& a, double f);
GMatrix operator*(double f, const GMatrix& a);
GMatrix operator/(const GMatrix& a, double f);
