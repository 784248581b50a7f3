/*
 * Keeps a position over the items of a TRecordStore and filters them lazily. Each item carries a
 * FilterState (not checked, accepted or omitted) and an Order, which is its 1-based visible number
 * or 0. The counters visible_ and unchecked_ follow those states, so a count or a row number only
 * checks the items not yet checked. Renumber rebuilds ordered_, the visible items in list order,
 * after any change has cleared numbered_. Sorting relinks the store's items, and seq_ remembers
 * each item's server order once a sort has happened, so sorting without a comparer restores that
 * order. NewItem, RecordChanged and MoveBefore use store_ without checking it, so a store must be
 * attached first.
 */
#include "db/dataset/record_store_cursor.h"

#include <algorithm>
#include <vector>

namespace nota {

using FS = TItemFilterState;

void TRecordCursor::Attach(TRecordStore* store) {
    store_ = store;
    Reset();
}

// Every item goes back to not checked with Order 0. seq_ is dropped, so the list order at this
// point becomes the server order the next time EnsureSeq runs.
void TRecordCursor::Reset() {
    current_ = nullptr;
    bof_ = eof_ = true;
    visible_ = 0;
    unchecked_ = 0;
    numbered_ = false;
    seq_.clear();
    seqValid_ = false;
    nextSeq_ = 1;
    if (!store_) return;
    for (TRecordItem* it = store_->First(); it; it = it->Next) {
        it->FilterState = FS::fsNotChecked;
        it->Order = 0;
        ++unchecked_;
    }
    if (compare_) Sort();
}

// This numbers the items 1, 2, 3 and so on in their current list order, the first time a sort
// needs them. The numbers stay valid until Reset.
void TRecordCursor::EnsureSeq() {
    if (seqValid_ || !store_) return;
    seq_.clear();
    nextSeq_ = 1;
    for (TRecordItem* it = store_->First(); it; it = it->Next) seq_[it] = nextSeq_++;
    seqValid_ = true;
}

void TRecordCursor::ItemsAppended(TRecordItem* first) {
    // Appended items get the next sequence numbers, so restoring the server order keeps them after
    // the earlier ones.
    for (TRecordItem* it = first; it; it = it->Next) {
        it->FilterState = FS::fsNotChecked;
        if (seqValid_) seq_[it] = nextSeq_++;
        ++unchecked_;
    }
    numbered_ = false;
    if (compare_) Sort();
}

void TRecordCursor::Check(TRecordItem& item) {
    // An item is counted only once, and unchecked_ drops only after the predicate returns. With no
    // filter, every item is accepted.
    if (item.FilterState != FS::fsNotChecked) return;
    // The predicate may raise: the item then stays unchecked.
    const bool accepted = !filter_ || filter_(item);
    item.FilterState = accepted ? FS::fsAccepted : FS::fsOmitted;
    --unchecked_;
    if (accepted) ++visible_;
    numbered_ = false;
}

void TRecordCursor::EnsureChecked() {
    if (unchecked_ == 0 || !store_) return;
    for (TRecordItem* it = store_->First(); it; it = it->Next) Check(*it);
}

void TRecordCursor::Renumber() {
    // Everything is checked first, so that Order covers every item. With A accepted, B omitted and
    // C accepted, the orders are 1, 0 and 2, and ordered_ is [A, C].
    EnsureChecked();
    if (numbered_ || !store_) return;
    int n = 0;
    ordered_.clear();
    ordered_.reserve(static_cast<size_t>(visible_));
    for (TRecordItem* it = store_->First(); it; it = it->Next) {
        it->Order = it->FilterState == FS::fsAccepted ? ++n : 0;
        if (it->Order) ordered_.push_back(it);
    }
    numbered_ = true;
}

TRecordItem* TRecordCursor::NextVisible(TRecordItem* from) {
    if (!store_) return nullptr;
    // A null start begins at the first item. Items passed on the way are checked, so walking also
    // fills in filter states.
    for (TRecordItem* it = from ? from->Next : store_->First(); it; it = it->Next) {
        Check(*it);
        if (it->FilterState == FS::fsAccepted) return it;
    }
    return nullptr;
}

TRecordItem* TRecordCursor::PriorVisible(TRecordItem* from) {
    if (!store_) return nullptr;
    for (TRecordItem* it = from ? from->Prev : store_->Last(); it; it = it->Prev) {
        Check(*it);
        if (it->FilterState == FS::fsAccepted) return it;
    }
    return nullptr;
}

bool TRecordCursor::First() {
    current_ = NextVisible(nullptr);
    // First sets bof_ even when it finds a row. eof_ is set only when there is none.
    bof_ = true;
    eof_ = current_ == nullptr;
    return current_ != nullptr;
}

bool TRecordCursor::Last() {
    current_ = PriorVisible(nullptr);
    eof_ = true;
    bof_ = current_ == nullptr;
    return current_ != nullptr;
}

bool TRecordCursor::Next() {
    if (eof_) return false;
    TRecordItem* next = NextVisible(current_);
    if (!next) {
        eof_ = true;
        return false;
    }
    current_ = next;
    bof_ = eof_ = false;
    return true;
}

bool TRecordCursor::Prior() {
    if (bof_) return false;
    // Once current_ is null, Prior finds nothing and sets bof_.
    TRecordItem* prior = current_ ? PriorVisible(current_) : nullptr;
    if (!prior) {
        bof_ = true;
        return false;
    }
    current_ = prior;
    bof_ = eof_ = false;
    return true;
}

void TRecordCursor::SetCurrent(TRecordItem* item) {
    current_ = item;
    bof_ = eof_ = item == nullptr;
}

int TRecordCursor::VisibleCount() {
    EnsureChecked();
    return visible_;
}

int TRecordCursor::RecNo() {
    if (!current_) return 0;
    Renumber();
    return current_->Order;
}

TRecordItem* TRecordCursor::VisibleAt(int recNo) {
    Renumber();
    // recNo is 1-based and indexes ordered_ at recNo - 1.
    if (recNo < 1 || recNo > visible_ || !store_) return nullptr;
    // A grid reads rows anywhere in a million: no walk from the start.
    if (static_cast<size_t>(recNo) <= ordered_.size()) return ordered_[static_cast<size_t>(recNo) - 1];
    return nullptr;
}

bool TRecordCursor::IsVisible(TRecordItem* item) {
    if (!item) return false;
    Check(*item);
    return item->FilterState == FS::fsAccepted;
}

void TRecordCursor::Refilter() {
    if (!store_) return;
    // This resets every item to not checked and then checks them all at once. If the current item
    // is now hidden, the cursor moves to the next visible item, or else the prior one. If there is
    // none, First sets both ends.
    visible_ = 0;
    unchecked_ = 0;
    for (TRecordItem* it = store_->First(); it; it = it->Next) {
        it->FilterState = FS::fsNotChecked;
        ++unchecked_;
    }
    numbered_ = false;
    EnsureChecked();
    if (current_ && current_->FilterState != FS::fsAccepted) MoveAwayFrom(current_);
    if (!current_) First();
}

TRecordItem* TRecordCursor::MoveBefore(TRecordItem* item, TRecordItem* before) {
    // Relinked, not copied: the dataset and its callers hold pointers to
    // items (the current one, the place of a pending insert) across a sort.
    store_->MoveBefore(item, before);
    return item;
}

// Dropping the entry keeps seq_ from holding a pointer to a removed item.
void TRecordCursor::Forget(TRecordItem* item) { seq_.erase(item); }

void TRecordCursor::Sort() {
    if (!store_ || store_->Count() < 2) return;
    // Never sorted: the items are in the server's order already.
    if (!compare_ && !seqValid_) return;
    // Without a comparer, the seq_ numbers restore the server order.
    EnsureSeq();
    std::vector<TRecordItem*> items;
    items.reserve(store_->Count());
    for (TRecordItem* it = store_->First(); it; it = it->Next) items.push_back(it);
    auto less = [this](const TRecordItem* a, const TRecordItem* b) {
        if (compare_) return compare_(*a, *b) < 0;
        return seq_[a] < seq_[b];
    };
    // If the list is already in order, it is not relinked.
    if (std::is_sorted(items.begin(), items.end(), less)) return;
    // A stable sort keeps items that compare equal in their current relative order.
    std::stable_sort(items.begin(), items.end(), less);
    // Moving each item to the end, in sorted order, rebuilds the whole list in that order.
    for (TRecordItem* it : items) MoveBefore(it, nullptr);
    numbered_ = false;
}

TRecordItem* TRecordCursor::NewItem(TRecordItem* before) {
    TRecordItem* item = store_->InsertBefore(before);
    item->FilterState = FS::fsOmitted;  // not visible until RecordChanged checks it
    item->UpdateStatus = TItemUpdateStatus::usInserted;
    // Between its neighbours in the server's order, so that removing a sort
    // leaves it where it was inserted.
    if (seqValid_) {
        // The neighbours' numbers are read as double and averaged: 3 and 4 give 3.5. Without a
        // next item, nextSeq_ is used and then incremented, and without a prior item the lower
        // bound is 0.
        const double prev = item->Prev ? seq_[item->Prev] : 0;
        const double next = item->Next ? seq_[item->Next] : nextSeq_++;
        seq_[item] = (prev + next) / 2;
    }
    numbered_ = false;
    return item;
}

void TRecordCursor::MoveAwayFrom(TRecordItem* item) {
    // The cursor prefers the next visible item after the given one, then the prior one. With
    // neither, it sits at both BOF and EOF.
    TRecordItem* next = NextVisible(item);
    if (!next) next = PriorVisible(item);
    current_ = next;
    if (!next) {
        bof_ = eof_ = true;
    } else {
        bof_ = eof_ = false;
    }
}

TRecordItem* TRecordCursor::RecordChanged(TRecordItem* item, bool makeCurrent) {
    // The item's old state is taken out of the counters before it is checked again, so visible_
    // and unchecked_ stay correct.
    if (item->FilterState == FS::fsAccepted) --visible_;
    if (item->FilterState != FS::fsNotChecked) ++unchecked_;
    item->FilterState = FS::fsNotChecked;
    numbered_ = false;
    if (makeCurrent) {
        current_ = item;
        bof_ = eof_ = false;
    }
    Check(*item);
    if (compare_) {
        // After every item that sorts before it or equal to it.
        TRecordItem* pos = store_->First();
        for (; pos; pos = pos->Next) {
            if (pos != item && compare_(*item, *pos) < 0) break;
        }
        item = MoveBefore(item, pos);
    }
    // A current item that the filter now hides gives up the position to a visible neighbour.
    if (item == current_ && item->FilterState != FS::fsAccepted) MoveAwayFrom(item);
    return item;
}

void TRecordCursor::Remove(TRecordItem* item) {
    if (!item) return;
    // The cursor moves off the item while it is still linked, so the search can step from it to
    // its neighbours.
    if (item == current_) MoveAwayFrom(item);
    if (item->FilterState == FS::fsAccepted) --visible_;
    if (item->FilterState == FS::fsNotChecked) --unchecked_;
    Forget(item);
    store_->Remove(item);
    numbered_ = false;
}

}  // namespace nota
