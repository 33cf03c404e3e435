#pragma once
// The cells of one line: column key to text, kept in ascending byte order of the keys.
//
// A line holds about ten cells, so a sorted vector beats a tree: one allocation per line
// instead of one per cell, and walking it reads contiguous memory. The interface is the part of
// std::map the program uses, with lookups by string_view. Inserting and erasing move the cells
// after the place, so iterators and references to cells do not survive a change of the set of
// keys (changing a value in place is fine).
//
// Each Cells carries a stamp that tells copies apart from changed cells cheaply: every member
// that can change the cells (or hands out a way to change them: a mutable iterator or
// reference) takes a new stamp from one counter of the process, and a copy carries its source's
// stamp. So two Cells with the same stamp hold the same cells, and equality answers at once for
// a copy, which is what lets a 30,000-line document be compared with its last saved copy at
// each keystroke. A mutable reference is for writing there and then: one kept and written
// through after the Cells was copied would leave the copy and the original with one stamp.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace corvelo::model {

class Cells {
public:
    using key_type = std::string;
    using mapped_type = std::string;
    using value_type = std::pair<std::string, std::string>;
    using storage = std::vector<value_type>;
    using iterator = storage::iterator;
    using const_iterator = storage::const_iterator;
    using size_type = std::size_t;

    Cells() = default;
    // A key given twice keeps its first value, as a map built from the same list would.
    Cells(std::initializer_list<value_type> init) : v_(init) { settle(false); }
    template <class It>
    Cells(It first, It last) : v_(first, last) { settle(false); }
    Cells(const Cells&) = default;
    Cells& operator=(const Cells&) = default;
    // The source is left empty, with the stamp of empty cells, so its old stamp stays unique.
    Cells(Cells&& o) noexcept : v_(std::move(o.v_)), stamp_(std::exchange(o.stamp_, 0)) { o.v_.clear(); }
    Cells& operator=(Cells&& o) noexcept {
        if (this != &o) {
            v_ = std::move(o.v_);
            o.v_.clear();
            stamp_ = std::exchange(o.stamp_, 0);
        }
        return *this;
    }

    // Same stamp, same cells. Cells never changed (empty) have stamp 0.
    std::uint64_t stamp() const { return stamp_; }

    iterator begin() { return touch().v_.begin(); }
    iterator end() { return touch().v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }
    const_iterator cbegin() const { return v_.cbegin(); }
    const_iterator cend() const { return v_.cend(); }

    size_type size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    void clear() { touch().v_.clear(); }

    const_iterator lower_bound(std::string_view key) const {
        return std::lower_bound(v_.begin(), v_.end(), key, [](const value_type& c, std::string_view k) { return std::string_view(c.first) < k; });
    }
    iterator lower_bound(std::string_view key) { return mutable_at(std::as_const(*this).lower_bound(key)); }

    const_iterator find(std::string_view key) const {
        auto it = lower_bound(key);
        return it != v_.end() && it->first == key ? it : v_.end();
    }
    iterator find(std::string_view key) { return mutable_at(std::as_const(*this).find(key)); }
    bool contains(std::string_view key) const { return find(key) != end(); }
    size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }

    const std::string& at(std::string_view key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("no cell " + std::string(key));
        return it->second;
    }
    std::string& at(std::string_view key) { return const_cast<std::string&>(std::as_const(touch()).at(key)); }

    std::string& operator[](std::string_view key) { return try_emplace(key).first->second; }

    // Adds the cell unless its key is there; the bool tells whether it was added.
    template <class K, class... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        auto it = lower_bound(std::string_view(key));  // takes the new stamp
        if (it != v_.end() && it->first == std::string_view(key)) return {it, false};
        it = v_.emplace(it, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                        std::forward_as_tuple(std::forward<Args>(args)...));
        return {it, true};
    }
    template <class K, class V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    std::pair<iterator, bool> insert(value_type cell) { return try_emplace(std::move(cell.first), std::move(cell.second)); }
    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
        auto [it, added] = try_emplace(std::forward<K>(key));
        it->second = std::forward<V>(value);
        return {it, added};
    }

    iterator erase(const_iterator it) { return touch().v_.erase(it); }
    iterator erase(iterator it) { return touch().v_.erase(it); }
    size_type erase(std::string_view key) {
        auto it = std::as_const(*this).find(key);
        if (it == v_.cend()) return 0;
        touch().v_.erase(it);
        return 1;
    }

    bool operator==(const Cells& o) const { return stamp_ == o.stamp_ || v_ == o.v_; }

    // For readers that take cells in input order: reserve, append each cell at the end (in any
    // order, repeats allowed), then settle once. Settling orders the keys; of a repeated key the
    // later cell stays when keep_last is true, the first one otherwise.
    void reserve(size_type n) { v_.reserve(n); }
    value_type& append() { return touch().v_.emplace_back(); }
    void settle(bool keep_last = true) {
        touch();
        auto less = [](const value_type& a, const value_type& b) { return key_less(a.first, b.first); };
        bool ordered = true;
        for (std::size_t i = 1; i < v_.size() && ordered; ++i) ordered = key_less(v_[i - 1].first, v_[i].first);
        if (ordered) return;
        std::stable_sort(v_.begin(), v_.end(), less);
        std::size_t w = 0;
        for (std::size_t i = 0; i < v_.size(); ++i) {
            bool repeat = keep_last ? i + 1 < v_.size() && v_[i + 1].first == v_[i].first : w > 0 && v_[w - 1].first == v_[i].first;
            if (repeat) continue;
            if (w != i) v_[w] = std::move(v_[i]);
            ++w;
        }
        v_.resize(w);
    }

private:
    // One counter per program image: Cells never pass between the executable and the window
    // module, which holds its own copy of the model.
    Cells& touch() {
        static std::atomic<std::uint64_t> last{0};
        stamp_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
        return *this;
    }
    iterator mutable_at(const_iterator it) { return touch().v_.begin() + (it - v_.cbegin()); }

    // The order of std::string's operator< (bytes as unsigned, then length), without a call for
    // the short keys lines have.
    static bool key_less(const std::string& a, const std::string& b) {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }

    storage v_;
    std::uint64_t stamp_ = 0;
};

}  // namespace corvelo::model
