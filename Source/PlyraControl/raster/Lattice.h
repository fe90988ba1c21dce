#pragma once

#include "Common/HalvaneException.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

namespace Lattice {

/// The shape of a lattice: width cells per row, height rows, stride elements from one row's
/// start to the next (at least the width), offset elements stored before the first cell and
/// back padding elements after the last.
struct LatticeParams {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t stride = 0;
    std::size_t offset = 0;
    std::size_t backPadding = 0;
};

/// A grid of values seen through its cells. Positions (x, y) are columns and rows of the cells;
/// negative ones address the padding before a row and the front padding rows.
template <typename T>
class ILattice2D {
public:
    virtual ~ILattice2D() = default;
    virtual const LatticeParams& getParams() const = 0;
    /// The value into every cell; the padding is left alone.
    virtual void fill(T value) = 0;
    /// Writes a cell; false (nothing written) outside 0 <= x < width, 0 <= y < height.
    virtual bool setValue(int x, int y, T value) = 0;
    /// Writes any stored element that passes the range test.
    virtual bool setPaddedValue(int x, int y, T value) = 0;
    /// Reads the element at the truncated position; false, `value` untouched, when out of range.
    virtual bool getValue(double x, double y, T& value) const = 0;
    /// The element at the truncated position; null when out of range.
    virtual T* valueAt(double x, double y) = 0;
    /// As valueAt, but out of range raises HalvaneException.
    virtual T* checkedValueAt(double x, double y) = 0;
    /// The first cell of a row; null for a row outside 0..height-1.
    virtual T* row(int index) = 0;
    virtual const T* row(int index) const = 0;
    /// The first stored element of a memory row (negative for front padding rows); null when
    /// the row's last addressable column fails the range test.
    virtual T* paddedRow(int index) = 0;
    virtual std::size_t getCellCount() const = 0;
    virtual std::size_t getDataSize() const = 0;
};

/// A lattice of values held in one contiguous, zero-filled block, with optional padding.
template <typename T>
class BaseLattice : public ILattice2D<T> {
public:
    /// Walks the cells row by row, left to right; the end is column 0 of row `height`.
    template <typename U>
    class LatticeIterator {
    public:
        LatticeIterator(BaseLattice* lattice, std::size_t column, std::size_t row)
            : m_lattice(lattice), m_column(column), m_row(row) {}
        virtual ~LatticeIterator() = default;
        LatticeIterator& operator=(const LatticeIterator&) = default;
        LatticeIterator(const LatticeIterator&) = default;
        LatticeIterator& operator++() {
            if (++m_column >= m_lattice->m_params.width) {
                m_column = 0;
                ++m_row;
            }
            return *this;
        }
        LatticeIterator& operator--() {
            if (m_column == 0) {
                m_column = m_lattice->m_params.width - 1;
                --m_row;
            } else {
                --m_column;
            }
            return *this;
        }
        bool operator==(const LatticeIterator& o) const { return m_column == o.m_column && m_row == o.m_row; }
        bool operator!=(const LatticeIterator& o) const { return !(*this == o); }
        U* get() const { return m_lattice->m_data.data() + m_lattice->indexOf(m_column, m_row); }
        U& operator*() const { return *get(); }
        std::size_t column() const { return m_column; }
        std::size_t row() const { return m_row; }

    private:
        BaseLattice* m_lattice;
        std::size_t m_column;
        std::size_t m_row;
    };

    /// Walks the stored elements that are not cells, in memory order: the front padding, the
    /// gap after every row's cells, the back padding. Begin equals end without padding.
    template <typename U>
    class PaddingIterator {
    public:
        PaddingIterator(BaseLattice* lattice, std::size_t index) : m_lattice(lattice), m_index(index) { skipCells(); }
        virtual ~PaddingIterator() = default;
        PaddingIterator& operator=(const PaddingIterator&) = default;
        PaddingIterator(const PaddingIterator&) = default;
        PaddingIterator& operator++() {
            ++m_index;
            skipCells();
            return *this;
        }
        PaddingIterator& operator--() {
            do {
                --m_index;
            } while (m_index > 0 && m_lattice->isCellIndex(m_index));
            return *this;
        }
        bool operator==(const PaddingIterator& o) const { return m_index == o.m_index; }
        bool operator!=(const PaddingIterator& o) const { return !(*this == o); }
        U* get() const { return m_lattice->m_data.data() + m_index; }
        U& operator*() const { return *get(); }
        /// Column and row relative to the first cell (negative rows before it).
        long long column() const { return relative() - row() * stride(); }
        long long row() const {
            const long long r = relative();
            return r >= 0 ? r / stride() : -((-r + stride() - 1) / stride());
        }

    private:
        long long stride() const { return static_cast<long long>(m_lattice->m_params.stride); }
        long long relative() const {
            return static_cast<long long>(m_index) - static_cast<long long>(m_lattice->m_params.offset);
        }
        void skipCells() {
            while (m_index < m_lattice->m_data.size() && m_lattice->isCellIndex(m_index))
                ++m_index;
        }

        BaseLattice* m_lattice;
        std::size_t m_index;
    };

    using iterator = LatticeIterator<T>;
    using padding_iterator = PaddingIterator<T>;

    /// A zero-filled lattice; HalvaneException "Cannot create a lattice of zero size " when it
    /// would hold no cell, "Failed to allocate lattice data" when memory runs out. A stride below
    /// the width is raised to the width.
    explicit BaseLattice(const LatticeParams& params) : m_params(params) {
        if (m_params.stride < m_params.width)
            m_params.stride = m_params.width;
        if (m_params.width == 0 || m_params.height == 0)
            HALVANE_THROW(HalvaneException, L"Cannot create a lattice of zero size ");
        const std::size_t size =
            m_params.offset + m_params.stride * (m_params.height - 1) + m_params.width + m_params.backPadding;
        try {
            m_data.assign(size, T());
        } catch (const std::bad_alloc&) {
            HALVANE_THROW(HalvaneException, L"Failed to allocate lattice data");
        } catch (const std::length_error&) {
            HALVANE_THROW(HalvaneException, L"Failed to allocate lattice data");
        }
        updateBounds();
    }
    BaseLattice(std::size_t width, std::size_t height, std::size_t stride, std::size_t offset, std::size_t backPadding)
        : BaseLattice(LatticeParams{width, height, stride, offset, backPadding}) {}

    const LatticeParams& getParams() const override { return m_params; }

    void fill(T value) override {
        for (std::size_t y = 0; y < m_params.height; ++y)
            std::fill_n(m_data.begin() + static_cast<std::ptrdiff_t>(indexOf(0, y)), m_params.width, value);
    }
    bool setValue(int x, int y, T value) override {
        if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= m_params.width ||
            static_cast<std::size_t>(y) >= m_params.height)
            return false;
        m_data[indexOf(static_cast<std::size_t>(x), static_cast<std::size_t>(y))] = value;
        return true;
    }
    bool setPaddedValue(int x, int y, T value) override {
        T* element = at(x, y);
        if (!element)
            return false;
        *element = value;
        return true;
    }
    bool getValue(double x, double y, T& value) const override {
        const T* element = const_cast<BaseLattice*>(this)->at(truncated(x), truncated(y));
        if (!element)
            return false;
        value = *element;
        return true;
    }
    T* valueAt(double x, double y) override { return at(truncated(x), truncated(y)); }
    T* checkedValueAt(double x, double y) override {
        T* element = valueAt(x, y);
        if (!element)
            HALVANE_THROW(HalvaneException, L"Target lattice point is beyond index range");
        return element;
    }
    T* row(int index) override {
        if (index < 0 || static_cast<std::size_t>(index) >= m_params.height)
            return nullptr;
        return m_data.data() + indexOf(0, static_cast<std::size_t>(index));
    }
    const T* row(int index) const override { return const_cast<BaseLattice*>(this)->row(index); }
    T* paddedRow(int index) override {
        if (!isInRange(m_columnLimit - 1, index))
            return nullptr;
        return at(m_smallestColumn, index);
    }
    std::size_t getCellCount() const override { return m_params.width * m_params.height; }
    std::size_t getDataSize() const override { return m_data.size(); }

    iterator begin() { return iterator(this, 0, 0); }
    iterator end() { return iterator(this, 0, m_params.height); }
    padding_iterator paddingBegin() { return padding_iterator(this, 0); }
    padding_iterator paddingEnd() { return padding_iterator(this, m_data.size()); }

    /// x from the smallest column up to the column limit, y from the smallest row, and the
    /// element inside the stored block.
    bool isInRange(int x, int y) const {
        return x >= m_smallestColumn && x < m_columnLimit && y >= m_smallestRow &&
               static_cast<long long>(x) + static_cast<long long>(y) * static_cast<long long>(m_params.stride) <
                   m_linearLimit;
    }
    /// The value into every stored element, padding included.
    void fillAll(T value) { std::fill(m_data.begin(), m_data.end(), value); }
    /// Recomputes the range-test bounds; answers the linear limit.
    long long updateBounds() {
        const long long stride = static_cast<long long>(m_params.stride);
        const long long offset = static_cast<long long>(m_params.offset);
        m_smallestColumn = static_cast<int>(-(offset % stride));
        m_columnLimit = static_cast<int>(stride - offset % stride);
        m_smallestRow = static_cast<int>(-(offset / stride));
        m_linearLimit = (static_cast<long long>(m_params.height) - 1) * stride +
                        static_cast<long long>(m_params.backPadding) + static_cast<long long>(m_params.width);
        return m_linearLimit;
    }

private:
    static int truncated(double value) {
        if (!(value > -2147483648.0) || !(value < 2147483647.0))
            return value > 0 ? 2147483647 : -2147483647 - 1;  // NaN and out-of-range fail the range test
        return static_cast<int>(value);
    }
    std::size_t indexOf(std::size_t column, std::size_t row) const {
        return m_params.offset + row * m_params.stride + column;
    }
    bool isCellIndex(std::size_t index) const {
        if (index < m_params.offset)
            return false;
        const std::size_t relative = index - m_params.offset;
        const std::size_t row = relative / m_params.stride;
        return row < m_params.height && relative % m_params.stride < m_params.width;
    }
    T* at(int x, int y) {
        if (!isInRange(x, y))
            return nullptr;
        return m_data.data() +
               static_cast<std::ptrdiff_t>(static_cast<long long>(m_params.offset) +
                                           static_cast<long long>(y) * static_cast<long long>(m_params.stride) + x);
    }

    std::vector<T> m_data;
    LatticeParams m_params;
    int m_smallestColumn = 0;
    int m_columnLimit = 0;
    int m_smallestRow = 0;
    long long m_linearLimit = 0;
};

}  // namespace Lattice
