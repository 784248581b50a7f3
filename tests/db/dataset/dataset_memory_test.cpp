// The dataset on rows held in memory: navigation, the order of events,
// editing and deleting, field reads and writes, binding, calculated fields,
// the filter hook and the data-source notifications.
#include <gtest/gtest.h>

#include "core/locale.h"
#include "db/dataset/data_source.h"
#include "db/dataset/field_classes.h"
#include "dataset_test_support.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

TEST(DataSetNavigation, WalksForwardAndBackAndStopsAtTheEnds) {
    TTestDataSet ds;
    // Rows are staged before Open and load only with it, so the closed dataset counts none.
    ds.SetSimpleRows({{1, "a"}, {2, "b"}, {3, "c"}});
    EXPECT_EQ(ds.RecordCount(), 0) << "closed";
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    // After Open the cursor stands on the first row: Bof is set, Eof clear, and RecNo counts from
    // 1.
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);

    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 3);
    EXPECT_FALSE(ds.Eof());
    ds.Next();  // past the last row: Eof, cursor stays on the last row
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 3);

    ds.Prior();  // a successful move clears Eof
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 2);
    // Last sets Eof at once, whereas the two Next calls that reached the same row left it clear.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 3);
    ds.First();
    EXPECT_FALSE(ds.Eof());
    // Prior on the first row sets Bof and does not move.
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 1);

    // SetRecNo takes a 1-based position among the rows.
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 2);
    ds.SetRecNo(9);  // out of range: stays
    EXPECT_EQ(ds.RecNo(), 2);

    // Closing drops the rows: the count is zero again and Eof reads true.
    ds.Close();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
}

TEST(DataSetNavigation, EmptyDatasetIsAtBothEnds) {
    TTestDataSet ds;
    ds.Open();
    // With no rows both ends are set at once and RecNo is 0; the fields still exist but read null.
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.FieldByName("Codigo").IsNull());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.IsEmpty());
}

TEST(DataSetEvents, OrderOfEveryOperation) {
    struct Case {
        const char* name;
        std::function<void(TTestDataSet&)> op;
        std::vector<std::string> expected;
    };
    // Each case runs on a fresh two-row dataset whose events are logged by name in the order they
    // fire.
    const std::vector<Case> cases = {
        {"open", [](TTestDataSet& ds) { ds.Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"open again does nothing",
         [](TTestDataSet& ds) {
             ds.Open();
             // Opening an open dataset fires nothing.
             ds.Open();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"next",
         [](TTestDataSet& ds) {
             ds.Open();
             // A cursor move is framed by BeforeScroll and AfterScroll.
             ds.Next();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeScroll", "AfterScroll"}},
        {"next at the end: BeforeScroll only",
         [](TTestDataSet& ds) {
             ds.Open();
             ds.Last();
             ds.Next();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeScroll", "AfterScroll", "BeforeScroll"}},
        {"edit and post",
         [](TTestDataSet& ds) {
             ds.Open();
             // Edit and Post each fire their Before and After pair, with no scroll events since
             // the cursor stays put.
             ds.Edit();
             ds.FieldByName("Nome").SetAsString("x");
             ds.Post();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
        {"edit and cancel",
         [](TTestDataSet& ds) {
             ds.Open();
             ds.Edit();
             ds.Cancel();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
        {"insert and cancel",
         [](TTestDataSet& ds) {
             ds.Open();
             // Insert scrolls onto a new record, so OnNewRecord comes inside a scroll pair before
             // AfterInsert; Cancel scrolls back, with its own scroll pair after BeforeCancel.
             ds.Insert();
             ds.Cancel();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
          "AfterScroll", "BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}},
        {"delete",
         [](TTestDataSet& ds) {
             ds.Open();
             // Delete scrolls to the row that takes the deleted row's place.
             ds.Delete();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"scrolling away from a modified record posts it",
         [](TTestDataSet& ds) {
             ds.Open();
             ds.Edit();
             ds.FieldByName("Nome").SetAsString("x");
             // A move away from a modified record posts it before the scroll begins.
             ds.Next();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost",
          "BeforeScroll", "AfterScroll"}},
        {"scrolling away from an unmodified record cancels it",
         [](TTestDataSet& ds) {
             ds.Open();
             ds.Edit();
             // First while already on the first row still fires both scroll events after the
             // cancel.
             ds.First();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel",
          "BeforeScroll", "AfterScroll"}},
        {"close",
         [](TTestDataSet& ds) {
             ds.Open();
             ds.Close();
             // A second Close fires nothing.
             ds.Close();
         },
         {"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeClose", "AfterClose"}},
    };
    for (const auto& c : cases) {
        TTestDataSet ds;
        ds.SetSimpleRows({{1, "a"}, {2, "b"}});
        std::vector<std::string> log;
        LogEvents(ds, log);
        c.op(ds);
        EXPECT_EQ(log, c.expected) << c.name;
    }

    TTestDataSet empty;
    std::vector<std::string> log;
    LogEvents(empty, log);
    // Opening with no rows skips AfterScroll, since there is no record to stand on.
    empty.Open();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen", "AfterOpen"})) << "no AfterScroll without rows";
}

TEST(DataSetEditing, PostWritesAndKeepsTheNewValues) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}});
    ds.Open();
    ds.Next();
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName("Nome").SetAsString("novo");
    EXPECT_TRUE(ds.Modified());
    // While editing, OldValue keeps the stored value beside the pending one.
    EXPECT_EQ(ds.FieldByName("Nome").OldValue().StringRef(), "b");
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    // The single store write is an update naming the row's code.
    EXPECT_EQ(ds.Writes, (std::vector<std::string>{"update 2"}));
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "novo");
    // After Post the stored record is the new one, so OldValue matches it.
    EXPECT_EQ(ds.FieldByName("Nome").OldValue().StringRef(), "novo");
    // Leaving the row and coming back reads it from the store again.
    ds.First();
    ds.Next();
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "novo");
}

TEST(DataSetEditing, FailedPostKeepsTheEditAndTheStoredRecord) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}});
    ds.Open();
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("novo");
    // With FailWrites set the store write throws, so Post fails.
    ds.FailWrites = true;
    EXPECT_THROW(ds.Post(), Exception);
    // The failed post neither leaves edit state nor touches the stored record: the pending value
    // stays and OldValue is still the old one.
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "novo");
    EXPECT_EQ(ds.FieldByName("Nome").OldValue().StringRef(), "a");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "a");

    // OnPostError may end the post silently ...
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("de novo");
    // daAbort makes Post throw EAbort instead of the write's error, still in edit state.
    ds.OnPostError = [](TDataSet&, const Exception&, TDataAction& action) { action = daAbort; };
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), dsEdit);

    // ... or ask for another try.
    int errors = 0;
    // daRetry makes Post try the write again; this handler clears FailWrites first, so the retry
    // succeeds and the handler runs once.
    ds.OnPostError = [&](TDataSet&, const Exception& e, TDataAction& action) {
        EXPECT_EQ(e.Message(), "write refused");
        ++errors;
        ds.FailWrites = false;
        action = daRetry;
    };
    ds.Post();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "de novo");
}

TEST(DataSetEditing, InsertAndAppendPlaceTheNewRow) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}});
    ds.Open();
    ds.Next();
    ds.Insert();  // before the current row
    EXPECT_EQ(ds.State(), dsInsert);
    // A new record starts with every field null.
    EXPECT_TRUE(ds.FieldByName("Codigo").IsNull());
    ds.FieldByName("Codigo").SetAsInteger(7);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 7) << "the cursor is on the new row";
    // Append adds at the end wherever the cursor is.
    ds.Append();
    ds.FieldByName("Codigo").SetAsInteger(9);
    ds.Post();
    // 7 went in before row 2, where the cursor stood, and 9 after the last row.
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 7, 2, 9}));
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.Writes, (std::vector<std::string>{"insert 7", "insert 9"}));

    // Cancelling an insert leaves the cursor where it was.
    ds.First();
    ds.Next();
    ds.Insert();
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 7);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(DataSetEditing, EditOnAnEmptyDatasetInserts) {
    TTestDataSet ds;
    ds.Open();
    // Edit with no record to edit switches to insert, and the Post writes an insert.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("Codigo").SetAsInteger(5);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.Writes, (std::vector<std::string>{"insert 5"}));
}

TEST(DataSetDelete, CursorAfterEachKindOfDelete) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> rows;
        int moveTo;  // 1-based row to stand on before deleting
        std::vector<int> left;
        int current;  // code of the current row after the delete, 0 for none
        bool eof;
    };
    // The cursor moves to the row after the deleted one, or to the one before when the last row
    // was deleted; deleting the only row leaves Eof set and the fields null.
    const Case cases[] = {
        {"middle of three: the former third", {{1, "a"}, {2, "b"}, {3, "c"}}, 2, {1, 3}, 3, false},
        {"last of three: the former second", {{1, "a"}, {2, "b"}, {3, "c"}}, 3, {1, 2}, 2, false},
        {"first of three: the former second", {{1, "a"}, {2, "b"}, {3, "c"}}, 1, {2, 3}, 2, false},
        {"the only row: empty with Eof", {{1, "a"}}, 1, {}, 0, true},
    };
    for (const auto& c : cases) {
        TTestDataSet ds;
        ds.SetSimpleRows(c.rows);
        ds.Open();
        // From the first row, moveTo - 1 steps reach the row to delete.
        for (int i = 1; i < c.moveTo; ++i) ds.Next();
        ds.Delete();
        if (c.current == 0) {
            EXPECT_TRUE(ds.FieldByName("Codigo").IsNull()) << c.name;
        } else {
            EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), c.current) << c.name;
        }
        EXPECT_EQ(ds.Eof(), c.eof) << c.name;
        EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.left.size())) << c.name;
        EXPECT_EQ(Codes(ds), c.left) << c.name;
    }
}

TEST(DataSetDelete, BeforeDeleteMayMoveTheCursor) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}, {3, "c"}});
    ds.Open();
    ds.Last();
    // The hook moves to the first row, and Delete then removes the row the cursor is on after the
    // hook, not the one where it was called.
    ds.BeforeDelete = [](TDataSet& d) { d.First(); };
    ds.Delete();
    EXPECT_EQ(ds.Writes, (std::vector<std::string>{"delete 1"}));
    EXPECT_EQ(Codes(ds), (std::vector<int>{2, 3}));
}

TEST(DataSetDelete, ErrorsLeaveTheRowInPlace) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}});
    ds.Open();
    // An exception from BeforeDelete stops the delete before any write.
    ds.BeforeDelete = [](TDataSet&) { throw Exception("no"); };
    EXPECT_THROW(ds.Delete(), Exception);
    EXPECT_EQ(ds.RecordCount(), 2);

    ds.BeforeDelete = nullptr;
    // A failed store write leaves the row counted and the cursor on it.
    ds.FailWrites = true;
    EXPECT_THROW(ds.Delete(), Exception);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 1);
}

TEST(DataSetDelete, DeletingUntilEofEmptiesTheDataset) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
    ds.Open();
    ds.First();
    while (!ds.Eof()) ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.Writes, (std::vector<std::string>{"delete 1", "delete 2", "delete 3", "delete 4"}));
    // Delete on an empty dataset is refused with this message.
    EXPECT_EQ(ErrorOf([&] { ds.Delete(); }), "Cannot perform this operation on an empty dataset");
}

TEST(DataSetDelete, DeleteInInsertStateCancelsTheInsert) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}});
    ds.Open();
    ds.Append();
    // Delete on an appended, unposted record cancels it: browse state again, no write, count
    // unchanged.
    ds.Delete();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_TRUE(ds.Writes.empty());
}

TEST(DataSetErrors, MessagesCarryTheDatasetNameWhenItHasOne) {
    struct Case {
        const char* name;
        std::function<void(TTestDataSet&)> op;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"closed",
         [](TTestDataSet& ds) {
             ds.Close();
             ds.Next();
         },
         "Cannot perform this operation on a closed dataset"},
        {"delete closed",
         [](TTestDataSet& ds) {
             ds.Close();
             ds.Delete();
         },
         "Cannot perform this operation on a closed dataset"},
        {"write in browse", [](TTestDataSet& ds) { ds.FieldByName("Nome").SetAsString("x"); },
         "Dataset not in edit or insert mode"},
        {"read-only edit",
         [](TTestDataSet& ds) {
             // With ReadOnly set, both Edit and Delete are refused.
             ds.SetReadOnly(true);
             ds.Edit();
         },
         "Cannot modify a read-only dataset"},
        {"read-only delete",
         [](TTestDataSet& ds) {
             ds.SetReadOnly(true);
             ds.Delete();
         },
         "Cannot modify a read-only dataset"},
        {"unknown field", [](TTestDataSet& ds) { ds.FieldByName("Nada"); }, "Field 'Nada' not found"},
    };
    for (const auto& c : cases) {
        // Each case runs on an unnamed dataset and on one named MySaida; the named one prefixes
        // its messages with the name and a colon.
        for (const char* name : {"", "MySaida"}) {
            TTestDataSet ds;
            ds.Name = name;
            ds.SetSimpleRows({{1, "a"}});
            ds.Open();
            const std::string expected = std::string(*name ? "MySaida: " : "") + c.message;
            EXPECT_EQ(ErrorOf([&] { c.op(ds); }), expected) << c.name;
        }
    }
}

TEST(DataSetFields, NullReadsAsZeroAndEmpty) {
    TTestDataSet ds;
    // One row whose four columns are all null.
    ds.SetRows({{TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null()}});
    ds.Open();
    // A null field of any type reads as empty text and as zero in every numeric and date form.
    for (const char* name : {"Codigo", "Nome", "Valor", "Data"}) {
        const TField& f = ds.FieldByName(name);
        EXPECT_TRUE(f.IsNull()) << name;
        EXPECT_EQ(f.AsString(), "") << name;
        EXPECT_EQ(f.AsFloat(), 0) << name;
        EXPECT_EQ(f.AsInteger(), 0) << name;
        EXPECT_EQ(f.AsDateTime(), 0) << name;
    }
}

TEST(DataSetFields, ConversionsUseTheUserLocale) {
    // Format settings are global, so they are saved here and restored at the end.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(BrazilianFormatSettings());
    TTestDataSet ds;
    // The name column holds 12,5, which AsFloat parses with the comma of the installed settings.
    ds.SetSimpleRows({{3, "12,5"}});
    ds.Open();
    // Valor shows 4,5 for code 3, the same 1.5 per code that the calculated-field test relies on.
    EXPECT_EQ(ds.FieldByName("Valor").AsString(), "4,5");
    EXPECT_EQ(ds.FieldByName("Nome").AsFloat(), 12.5);
    EXPECT_EQ(ds.FieldByName("Data").AsString(), "18/03/2023");  // day 45003
    ds.Edit();
    ds.FieldByName("Valor").SetAsString("7,25");
    ds.FieldByName("Data").SetAsString("01/02/2024");
    ds.FieldByName("Codigo").SetAsFloat(4.6);  // rounded
    EXPECT_EQ(ds.FieldByName("Valor").AsFloat(), 7.25);
    EXPECT_EQ(ds.FieldByName("Data").AsDateTime(), EncodeDate(2024, 2, 1));
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 5);
    ds.FieldByName("Data").SetAsDateTime(EncodeDate(2024, 2, 1) + 0.75);  // a date field drops the time
    EXPECT_EQ(ds.FieldByName("Data").AsDateTime(), EncodeDate(2024, 2, 1));
    ds.FieldByName("Valor").SetAsString("");  // blank text is no value
    EXPECT_TRUE(ds.FieldByName("Valor").IsNull());
    // An integer field refuses text that is not a number with EConvertError.
    EXPECT_THROW(ds.FieldByName("Codigo").SetAsString("doze"), EConvertError);
    SetFormatSettings(saved);
}

TEST(DataSetFields, StringWritesAreCutToTheDeclaredSizeButReadsAreWhole) {
    TTestDataSet ds;  // the column holds 40 characters
    // The declared size of 5 is smaller than the stored name.
    auto& nome = ds.DeclareField<TStringField>("Nome", 5);
    ds.DeclareField<TIntegerField>("Codigo");
    ds.SetSimpleRows({{1, "a long stored name"}});
    ds.Open();
    // A read returns the whole stored value, longer than the declared size.
    EXPECT_EQ(nome.AsString(), "a long stored name");
    ds.Edit();
    nome.SetAsString("abcdefgh");
    // A write keeps only the first 5 characters.
    EXPECT_EQ(nome.AsString(), "abcde");
}

TEST(DataSetFields, IntegerWritesOutsideTheColumnRangeAreRefused) {
    TMemoryDataSet ds;
    // Columns defined only through FieldDefs still give fields by name once open.
    ds.FieldDefs().Add("Pequeno", TFieldType::ftSmallint);
    ds.FieldDefs().Add("Palavra", TFieldType::ftWord);
    ds.Open();
    ds.Insert();
    // Writes outside the column's range are refused with its bounds in the message, while the
    // smallint minimum -32768 is accepted.
    EXPECT_EQ(ErrorOf([&] { ds.FieldByName("Pequeno").SetAsInteger(40000); }),
              "40000 is not a valid value for field 'Pequeno'. The allowed range is -32768 to 32767");
    EXPECT_EQ(ErrorOf([&] { ds.FieldByName("Palavra").SetAsInteger(-1); }),
              "-1 is not a valid value for field 'Palavra'. The allowed range is 0 to 65535");
    ds.FieldByName("Pequeno").SetAsInteger(-32768);
    EXPECT_EQ(ds.FieldByName("Pequeno").AsInteger(), -32768);
}

TEST(DataSetBinding, PersistentFieldsBindByNameAndTypeFamily) {
    struct Case {
        const char* name;
        std::function<void(TMemoryDataSet&)> declare;
        const char* error;  // nullptr: the open succeeds
    };
    // Names match without regard to case, and types must share a family: smallint binds to an
    // integer column, currency to float and datetime to date, but integer does not bind to
    // largeint nor float to date. Byte fields must match the column size while string fields need
    // not; a missing column is reported by its display label, and a memo cannot be calculated.
    const std::vector<Case> cases = {
        {"integer to int", [](TMemoryDataSet& ds) { ds.DeclareField<TIntegerField>("codigo"); }, nullptr},
        {"smallint to int", [](TMemoryDataSet& ds) { ds.DeclareField<TSmallintField>("Codigo"); }, nullptr},
        {"integer to bigint", [](TMemoryDataSet& ds) { ds.DeclareField<TIntegerField>("Grande"); },
         "MyQuery1: Type mismatch for field 'Grande', expecting: Integer actual: Largeint"},
        {"float to date", [](TMemoryDataSet& ds) { ds.DeclareField<TFloatField>("Data"); },
         "MyQuery1: Type mismatch for field 'Data', expecting: Float actual: Date"},
        {"currency to float", [](TMemoryDataSet& ds) { ds.DeclareField<TCurrencyField>("Valor"); }, nullptr},
        {"datetime to date", [](TMemoryDataSet& ds) { ds.DeclareField<TDateTimeField>("Data"); }, nullptr},
        {"missing column",
         [](TMemoryDataSet& ds) {
             auto& f = ds.DeclareField<TStringField>("Sumiu", 10);
             f.SetDisplayLabel("Coluna sumida");
         },
         "MyQuery1: Field 'Coluna sumida' not found"},
        {"bytes of another size", [](TMemoryDataSet& ds) { ds.DeclareField<TBytesField>("Hash", 8); },
         "MyQuery1: Size mismatch for field 'Hash', expecting: 8 actual: 16"},
        {"string of another size", [](TMemoryDataSet& ds) { ds.DeclareField<TStringField>("Nome", 3); }, nullptr},
        {"memo cannot be calculated", [](TMemoryDataSet& ds) { ds.DeclareCalcField<TMemoField>("Texto"); },
         "MyQuery1: Field 'Texto' cannot be a calculated or lookup field"},
    };
    for (const auto& c : cases) {
        TMemoryDataSet ds;
        ds.Name = "MyQuery1";
        ds.FieldDefs().Add("Codigo", TFieldType::ftInteger);
        ds.FieldDefs().Add("Grande", TFieldType::ftLargeint);
        ds.FieldDefs().Add("Data", TFieldType::ftDate);
        ds.FieldDefs().Add("Valor", TFieldType::ftFloat);
        ds.FieldDefs().Add("Nome", TFieldType::ftString, 10);
        ds.FieldDefs().Add("Hash", TFieldType::ftBytes, 16);
        // Each case declares one field over the same six columns and then opens.
        c.declare(ds);
        const std::string got = ErrorOf([&] { ds.Open(); });
        // ErrorOf gives (no error) when the open does not throw.
        EXPECT_EQ(got, c.error ? c.error : "(no error)") << c.name;
        // A failed open leaves the dataset closed.
        EXPECT_EQ(ds.Active(), c.error == nullptr) << c.name;
    }
}

TEST(DataSetBinding, DeclaredFieldsOnlyAndCreatedFieldsLiveWhileOpen) {
    TTestDataSet ds;
    ds.Open();
    // With nothing declared, Open makes one field per column, and Close removes them.
    EXPECT_EQ(ds.Fields().size(), 4u);
    EXPECT_NE(ds.FindField("Valor"), nullptr);
    ds.Close();
    EXPECT_TRUE(ds.Fields().empty());

    // Once any field is declared, only declared fields exist.
    auto& codigo = ds.DeclareField<TIntegerField>("Codigo");
    ds.Open();
    EXPECT_EQ(ds.Fields().size(), 1u);
    // Lookup by name ignores case and returns the declared object itself.
    EXPECT_EQ(&ds.FieldByName("CODIGO"), &codigo);
    EXPECT_EQ(ds.FindField("Valor"), nullptr) << "undeclared columns are not fields";
    // Fields can be declared only while the dataset is closed.
    EXPECT_EQ(ErrorOf([&] { ds.DeclareField<TFloatField>("Valor"); }),
              "Cannot perform this operation on an open dataset");
    ds.Close();
    EXPECT_EQ(&ds.FieldByName("Codigo"), &codigo) << "declared fields survive the close";
}

TEST(DataSetCalcFields, ComputedOnLoadScrollEditAndEachChange) {
    TTestDataSet ds;
    ds.DeclareField<TIntegerField>("Codigo");
    auto& valor = ds.DeclareField<TFloatField>("Valor");
    auto& total = ds.DeclareCalcField<TFloatField>("Total");
    int calls = 0;
    // The handler runs in dsCalcFields state and derives Total from Valor.
    ds.OnCalcFields = [&](TDataSet& d) {
        ++calls;
        EXPECT_EQ(d.State(), dsCalcFields);
        total.SetAsFloat(valor.AsFloat() * 2);
    };
    ds.SetSimpleRows({{2, "a"}, {4, "b"}});
    ds.Open();
    EXPECT_EQ(total.AsFloat(), 6);  // 2 * 1.5 * 2
    ds.Next();
    // The second row has code 4, so Valor is 6 and Total 12.
    EXPECT_EQ(total.AsFloat(), 12);
    const int beforeEdit = calls;
    ds.Edit();
    // Entering edit recomputes once.
    EXPECT_EQ(calls, beforeEdit + 1);
    // With AutoCalcFields on, each field change recomputes: 10 gives 20.
    valor.SetAsFloat(10);
    EXPECT_EQ(total.AsFloat(), 20);

    ds.Cancel();
    // With AutoCalcFields off, changes stop recomputing until the record is loaded again.
    ds.SetAutoCalcFields(false);
    ds.Edit();
    valor.SetAsFloat(100);
    EXPECT_EQ(total.AsFloat(), 12) << "without AutoCalcFields a change does not recompute";
    ds.Post();
    EXPECT_EQ(total.AsFloat(), 200) << "the posted record is loaded again";
    // In browse state the calculated field refuses a direct write.
    EXPECT_EQ(ErrorOf([&] { total.SetAsFloat(1); }), "Dataset not in edit or insert mode");
}

TEST(DataSetCalcFields, PeekingAtAnotherRecordLeavesTheCursor) {
    TTestDataSet ds;
    auto& codigo = ds.DeclareField<TIntegerField>("Codigo");
    auto& dobro = ds.DeclareCalcField<TIntegerField>("Dobro");
    // Dobro is twice Codigo.
    ds.OnCalcFields = [&](TDataSet&) { dobro.SetAsInteger(codigo.AsInteger() * 2); };
    ds.SetSimpleRows({{1, "a"}, {2, "b"}, {3, "c"}});
    std::vector<std::string> log;
    ds.Open();
    // Logging starts after Open, so only the events that follow are recorded.
    LogEvents(ds, log);
    ds.Edit();
    codigo.SetAsInteger(10);
    std::vector<int> seen;
    for (int i = 1; i <= 3; ++i) {
        // PeekRecord shows record i, counting from 1, to the callback and reports whether that
        // record exists.
        EXPECT_TRUE(ds.PeekRecord(i, [&] { seen.push_back(codigo.AsInteger() * 100 + dobro.AsInteger()); }));
    }
    EXPECT_EQ(seen, (std::vector<int>{1020, 204, 306})) << "the current row shows its pending values";
    // A position past the last row returns false.
    EXPECT_FALSE(ds.PeekRecord(4, [] {}));
    // Peeking keeps edit state and the pending value, and fires no events.
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(codigo.AsInteger(), 10);
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeEdit", "AfterEdit"})) << "no scrolling";
}

TEST(DataSetFilter, HiddenRowsAreSkippedAndNotCounted) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "CANCELADO"}, {2, "a"}, {3, "CANCELADO"}, {4, "b"}, {5, ""}});
    // The hook runs in dsFilter state and decides row by row; the empty name passes.
    ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
        EXPECT_EQ(d.State(), dsFilter);
        accept = d.FieldByName("Nome").AsString() != "CANCELADO";
    };
    ds.SetFiltered(true);
    ds.Open();
    // Hidden rows are not counted, and Open starts on the first visible row.
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 2);
    EXPECT_EQ(Codes(ds), (std::vector<int>{2, 4, 5}));
    ds.Last();
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 4);
    // RecNo counts visible rows only: code 4 is the second one shown.
    EXPECT_EQ(ds.RecNo(), 2);

    // A posted row that no longer passes disappears; the cursor goes to the next row.
    ds.First();
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("CANCELADO");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 4);
    // ... or to the previous one when none follows.
    ds.Last();
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("CANCELADO");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 4);

    // Turning the filter off shows all five rows, the renamed ones included.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(DataSetFilter, ANewConditionChecksEveryRecordAgain) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}, {3, "a"}});
    // The hook reads this variable, so changing it changes the condition without the dataset being
    // told.
    std::string hidden = "a";
    ds.OnFilterRecord = [&](TDataSet& d, bool& accept) { accept = d.FieldByName("Nome").AsString() != hidden; };
    ds.SetFiltered(true);
    ds.Open();
    // Hiding a leaves only row 2.
    EXPECT_EQ(Codes(ds), (std::vector<int>{2}));
    hidden = "b";
    // RefreshFilter checks every row again: hiding b shows 1 and 3 and hides the current row 2, so
    // the cursor moves on to 3.
    ds.RefreshFilter();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 3) << "the current row was hidden: the next visible one";
}

TEST(DataSetSort, PostedRowMovesToItsPlaceAndTheLoadedOrderComesBack) {
    TTestDataSet ds;
    ds.SetSimpleRows({{3, "c"}, {1, "a"}, {2, "b"}});
    ds.Open();
    // The comparison returns negative, zero or positive, reading column 0, Codigo, of each stored
    // record.
    const auto byCode = [&ds](const TRecordItem& a, const TRecordItem& b) {
        const int64_t x = ds.Store().GetInteger(a.Record(), 0), y = ds.Store().GetInteger(b.Record(), 0);
        return x < y ? -1 : x > y ? 1 : 0;
    };
    // Setting a comparison reorders the rows at once.
    ds.SetRecordComparison(byCode);
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 2, 3}));
    ds.First();
    ds.Edit();
    ds.FieldByName("Codigo").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 9) << "the cursor stays on the posted row";
    // Code 9 sorts last, so the posted row moved to position 3.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(Codes(ds), (std::vector<int>{2, 3, 9}));
    ds.SetRecordComparison(nullptr);
    // Clearing the comparison restores the load order 3, 1, 2, with row 1 now holding 9.
    EXPECT_EQ(Codes(ds), (std::vector<int>{3, 9, 2}));
}

// Records what a linked party hears.
class TRecordingLink : public TDataLink {
public:
    // Labels of the notifications, in arrival order.
    std::vector<std::string> Heard;

protected:
    void ActiveChanged() override { Heard.push_back(Active() ? "active" : "inactive"); }
    void EditingChanged() override { Heard.push_back(Editing() ? "editing" : "not editing"); }
    void DataSetChanged() override { Heard.push_back("changed"); }
    void DataSetScrolled() override { Heard.push_back("scrolled"); }
    // A null field means the whole record changed; otherwise the field's name is logged.
    void RecordChanged(TField* field) override { Heard.push_back(field ? "field " + field->FieldName() : "record"); }
    void UpdateData() override { Heard.push_back("update data"); }
    void CheckBrowseMode() override { Heard.push_back("check browse"); }
};

TEST(DataSourceNotifications, LinksHearStateDataAndScrollChanges) {
    TTestDataSet ds;
    ds.SetSimpleRows({{1, "a"}, {2, "b"}});
    TDataSource source;
    source.SetDataSet(&ds);
    TRecordingLink link;
    // Link, source and dataset are chained before Open, so the link hears the open.
    link.SetDataSource(&source);
    int dataChanges = 0;
    source.OnDataChange = [&](TDataSource&, TField*) { ++dataChanges; };

    ds.Open();
    EXPECT_EQ(link.Heard.front(), "active");
    link.Heard.clear();
    ds.Next();
    // A scroll first asks the link to check browse mode, then tells it the cursor moved.
    EXPECT_EQ(link.Heard, (std::vector<std::string>{"check browse", "scrolled"}));
    link.Heard.clear();
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("x");
    ds.Post();
    // Edit and Post give, in order: check browse, editing on, the record and then the field
    // changed, the link asked to write its data, check browse again, editing off, and a data
    // change.
    EXPECT_EQ(link.Heard, (std::vector<std::string>{"check browse", "editing", "record", "field Nome", "update data",
                                                    "check browse", "not editing", "changed"}));
    // The source's OnDataChange fires as well.
    EXPECT_GT(dataChanges, 0);

    link.Heard.clear();
    // With controls disabled, scrolls reach the link only as check-browse calls; EnableControls
    // then sends one data change.
    ds.DisableControls();
    ds.First();
    ds.Next();
    EXPECT_EQ(link.Heard, (std::vector<std::string>{"check browse", "check browse"}));
    ds.EnableControls();
    EXPECT_EQ(link.Heard.back(), "changed");

    link.Heard.clear();
    // Closing sends only inactive.
    ds.Close();
    EXPECT_EQ(link.Heard, (std::vector<std::string>{"inactive"}));
}

TEST(DataSourceNotifications, EitherSideMayGoFirst) {
    TDataSource source;
    TRecordingLink link;
    // The link is attached before the source has a dataset.
    link.SetDataSource(&source);
    {
        TTestDataSet ds;
        source.SetDataSet(&ds);
        ds.Open();
        EXPECT_TRUE(link.Active());
    }
    // Destroying the dataset clears it from the source and makes the link inactive.
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    auto ds = std::make_unique<TTestDataSet>();
    {
        TDataSource shortLived;
        shortLived.SetDataSet(ds.get());
        // A source registers with its dataset and unregisters when destroyed.
        EXPECT_EQ(ds->DataSources().size(), 1u);
    }
    EXPECT_TRUE(ds->DataSources().empty());
    ds->Open();  // nothing dangling is told about it
}

}  // namespace
}  // namespace nota::test
