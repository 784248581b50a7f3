// The cursor of a dataset over a record store: the current item with its
// before-first and after-last flags, the filter state and order number of
// every item, the visible count, and the order of the items. The local
// filter plugs in as a predicate, the local sort as a comparison.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "db/wire/record_store.h"

namespace nota {

class TRecordCursor {
public:
    using Predicate = std::function<bool(const TRecordItem&)>;
    using Comparison = std::function<int(const TRecordItem&, const TRecordItem&)>;

    TRecordCursor() = default;
    TRecordCursor(const TRecordCursor&) = delete;
    TRecordCursor& operator=(const TRecordCursor&) = delete;

    // The store whose items this cursor walks; nullptr detaches.
    void Attach(TRecordStore* store);
    TRecordStore* Store() const { return store_; }

    // The store was filled anew: every item is checked again, sorted when a
    // comparison is set, and the cursor stands before the first item.
    void Reset();
    // Items appended to the store since the last Reset or ItemsAppended
    // (a later fetch block): `first` is the first of them.
    void ItemsAppended(TRecordItem* first);

    // Cursor. Current() is nullptr when no visible item is current.
    TRecordItem* Current() const { return current_; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool First();
    bool Last();
    bool Next();                         // false, and Eof set, when no visible item follows
    bool Prior();                        // false, and Bof set, when no visible item precedes
    void SetCurrent(TRecordItem* item);  // a visible item, or nullptr

    // The visible items: those the predicate accepts (all without one).
    int VisibleCount();
    int RecNo();                        // order number of the current item, 0 when none
    TRecordItem* VisibleAt(int recNo);  // nullptr when out of range
    bool IsVisible(TRecordItem* item);  // evaluates an item not yet checked

    // The filter predicate (empty: everything visible). Refilter checks every
    // item again; the cursor stays on its item while it stays visible, else
    // moves to the next visible one, else the previous one.
    void SetFilter(Predicate predicate) { filter_ = std::move(predicate); }
    void Refilter();

    // The sort order (empty: the order the server returned the items in).
    // Sort rearranges the items; the cursor stays on its item.
    void SetComparison(Comparison comparison) { compare_ = std::move(comparison); }
    bool Sorted() const { return static_cast<bool>(compare_); }
    void Sort();

    // A new item, every column NULL, before `before` (nullptr: at the end).
    // It is not current and not checked until RecordChanged.
    TRecordItem* NewItem(TRecordItem* before);
    // An item's values changed (posted): it is checked against the filter
    // again and moved to its place in the sort order. The cursor moves to it
    // when `makeCurrent`; a current item that is no longer visible hands the
    // cursor to the next visible item, else the previous one, else none.
    // Returns the item (moving keeps its address).
    TRecordItem* RecordChanged(TRecordItem* item, bool makeCurrent);
    // Removes an item from the store. A current item hands the cursor to the
    // next visible item, else the previous one, else none.
    void Remove(TRecordItem* item);

private:
    void Check(TRecordItem& item);
    void EnsureChecked();
    void Renumber();
    TRecordItem* NextVisible(TRecordItem* from);   // after `from`; from nullptr: the first
    TRecordItem* PriorVisible(TRecordItem* from);  // before `from`; from nullptr: the last
    void MoveAwayFrom(TRecordItem* item);
    // Moves `item` before `before` (nullptr: to the end); returns the item
    // at its new place.
    TRecordItem* MoveBefore(TRecordItem* item, TRecordItem* before);
    void Forget(TRecordItem* item);
    // Numbers the items in their present order, the first time a sort
    // needs to know the server's order.
    void EnsureSeq();

    TRecordStore* store_ = nullptr;
    TRecordItem* current_ = nullptr;
    bool bof_ = true;
    bool eof_ = true;
    Predicate filter_;
    Comparison compare_;
    int visible_ = 0;    // accepted items
    int unchecked_ = 0;  // items not yet checked
    bool numbered_ = true;
    // The visible items by position, made with the numbering: every change
    // that could leave a freed or moved item in it clears numbered_ first.
    std::vector<TRecordItem*> ordered_;
    // Place of each item in the server's order, to restore it after a sort;
    // kept only once a sort has been asked for.
    std::unordered_map<const TRecordItem*, double> seq_;
    bool seqValid_ = false;
    double nextSeq_ = 1;
};

}  // namespace nota
