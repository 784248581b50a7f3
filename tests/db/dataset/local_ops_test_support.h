// Helpers for the tests of the local filter, sort, Locate and master/detail:
// rows with NULLs for the in-memory dataset, a walk that checks the order
// numbers on the way, error texts, a locale held for one test, and a timer
// the test fires itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/locale.h"
#include "db/dataset/detail_timer.h"
#include "dataset_test_support.h"
#include "support/error_of.h"

namespace nota::test {

// A row of TTestDataSet (Codigo, Nome, Valor, Data); nullopt is NULL.
struct TRow {
    int Codigo;
    std::optional<std::string> Nome;
    std::optional<double> Valor;
};

inline void SetTestRows(TTestDataSet& ds, const std::vector<TRow>& rows) {
    std::vector<std::vector<TVariant>> out;
    for (const TRow& r : rows) {
        out.push_back({TVariant::FromInteger(r.Codigo), r.Nome ? TVariant::FromString(*r.Nome) : TVariant::Null(),
                       r.Valor ? TVariant::FromFloat(*r.Valor) : TVariant::Null(),
                       TVariant::FromDateTime(45000 + r.Codigo)});
    }
    ds.SetRows(std::move(out));
}

// The values of `field` over the visible rows from First to Eof, checking
// that RecNo counts 1, 2, 3 ... and RecordCount matches the walk.
inline std::vector<std::string> Walk(TDataSet& ds, const char* field) {
    std::vector<std::string> out;
    ds.First();
    while (!ds.Eof()) {
        EXPECT_EQ(ds.RecNo(), static_cast<int>(out.size()) + 1) << "order number of row " << out.size() + 1;
        TField& f = ds.FieldByName(field);
        out.push_back(f.IsNull() ? "NULL" : f.AsString());
        ds.Next();
    }
    EXPECT_EQ(ds.RecordCount(), static_cast<int>(out.size())) << "RecordCount against the walk";
    return out;
}

inline std::vector<int> WalkCodes(TDataSet& ds, const char* field = "Codigo") {
    std::vector<int> out;
    for (const std::string& s : Walk(ds, field)) out.push_back(std::stoi(s));
    return out;
}

// Installs format settings for the life of the object.
class TLocaleScope {
public:
    explicit TLocaleScope(const TFormatSettings& settings) : saved_(FormatSettings()) { SetFormatSettings(settings); }
    ~TLocaleScope() { SetFormatSettings(saved_); }

private:
    TFormatSettings saved_;
};

// Timers that fire only when the test says so.
class TManualTimerFactory : public IDetailTimerFactory {
public:
    struct Timer : IDetailTimer {
        TManualTimerFactory* owner;
        std::function<void()> fire;
        int delay = 0;
        bool pending = false;
        explicit Timer(TManualTimerFactory* o) : owner(o) {}
        ~Timer() override { std::erase(owner->timers_, this); }
        void Start(int milliseconds, std::function<void()> f) override {
            delay = milliseconds;
            fire = std::move(f);
            pending = true;
            ++owner->Starts;
        }
        void Stop() override { pending = false; }
        bool Pending() const override { return pending; }
    };

    std::unique_ptr<IDetailTimer> CreateTimer() override {
        auto t = std::make_unique<Timer>(this);
        timers_.push_back(t.get());
        return t;
    }
    // Fires every pending timer once; returns how many fired.
    int FireAll() {
        int n = 0;
        const auto timers = timers_;
        for (Timer* t : timers) {
            if (!t->pending) continue;
            t->pending = false;
            ++n;
            t->fire();
        }
        return n;
    }
    bool AnyPending() const {
        for (const Timer* t : timers_) {
            if (t->pending) return true;
        }
        return false;
    }
    int LastDelay() const { return timers_.empty() ? 0 : timers_.back()->delay; }
    int Starts = 0;

private:
    std::vector<Timer*> timers_;  // owned by the links that created them
};

// Installs a timer factory for the life of the object.
class TTimerFactoryScope {
public:
    explicit TTimerFactoryScope(IDetailTimerFactory* factory) : saved_(DetailTimerFactory()) {
        SetDetailTimerFactory(factory);
    }
    ~TTimerFactoryScope() { SetDetailTimerFactory(saved_); }

private:
    IDetailTimerFactory* saved_;
};

}  // namespace nota::test
