// The answers layer: the JSON writer's layout, the one reading rule of a raw
// request (text, numbers, missing values, NaN, ranges, bases), and that an
// answer carries the plan as the module used it. Every P(accept) comes from
// the in-process source.
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "answers/batch.h"
#include "answers/design.h"
#include "answers/evaluate.h"
#include "answers/oc.h"
#include "answers/scheme.h"
#include "answers/standard_reading.h"
#include "answers/switch.h"
#include "answers/table.h"
#include "answers/verify.h"
#include "numeric/host_values.h"
#include "plan_source.h"
#include "text/json_value.h"

namespace {

using answers::RawRequest;
using text::JsonValue;

TEST(JsonWriter, LaysOutScalarObjectsOnOneLineAndNestedOnesALineAMember) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        JsonValue value;
        char const* json;
    };
    const Case cases[] = {
        {JsonValue::object().add("c1", JsonValue::whole(1)).add("n1", JsonValue::whole(50)), R"({"c1": 1, "n1": 50})"},
        // A measure with the answer's digits; the shortest round trip with 0.
        {JsonValue::array().push(JsonValue::number(0.1 + 0.2, 6)).push(JsonValue::number(0.1 + 0.2, 0)),
         "[0.3, 0.30000000000000004]"},
        // Not finite: null, as JSON has no such number.
        {JsonValue::object().add("pa", JsonValue::number(nan, 0)).add("N", JsonValue::whole(INFINITY)),
         R"({"pa": null, "N": null})"},
        {JsonValue::object().add("t", JsonValue::text("a\"b\n")).add("f", JsonValue::boolean(false)),
         R"({"t": "a\"b\n", "f": false})"},
        {JsonValue::object().add("rows", JsonValue::array()).add("x", JsonValue::object()), R"({"rows": [], "x": {}})"},
        {JsonValue::object()
             .add("plan", JsonValue::object().add("c1", JsonValue::whole(0)))
             .add("rows", JsonValue::array().push(JsonValue::object().add("p", JsonValue::number(0.5, 0)))),
         "{\n  \"plan\": {\"c1\": 0},\n  \"rows\": [\n    {\"p\": 0.5}\n  ]\n}"},
    };
    for (Case const& c : cases) EXPECT_EQ(text::write_json(c.value), c.json);

    // A generated array is written as the same array held whole, and to a
    // sink a piece at least for each element.
    JsonValue held = JsonValue::array();
    for (int i = 0; i < 3; ++i) held.push(JsonValue::object().add("k", JsonValue::whole(i)));
    const JsonValue made = JsonValue::object().add(
        "rows", JsonValue::generated(3, [](std::size_t i) { return JsonValue::object().add("k", JsonValue::whole(double(i))); }));
    const std::string whole = text::write_json(JsonValue::object().add("rows", held));
    EXPECT_EQ(text::write_json(made), whole);
    std::vector<std::string> pieces;
    text::write_json(made, [&](std::string const& piece) { pieces.push_back(piece); });
    std::string joined;
    for (std::string const& piece : pieces) joined += piece;
    EXPECT_EQ(joined, whole);
    EXPECT_GE(pieces.size(), 3u);
}

RawRequest oc_raw() {
    RawRequest raw;
    raw.text("c1", "1").text("r1", "4").text("c2", "4").text("n1", "50").text("n2", "100");
    return raw;
}

// Every option value goes through one reader: the same value refused the
// same way whether a front end passes it as text or as a number.
TEST(Readers, JudgeEveryOptionValueByOneRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        char const* field;
        answers::RawValue value;
        char const* refusal;  // "" when accepted
    };
    using K = answers::RawValue::Kind;
    const Case cases[] = {
        {"points", {K::Text, "11", 0}, ""},
        {"points", {K::Number, {}, 11}, ""},
        {"points", {K::Text, "1.5", 0}, "--points takes a whole number from 2 to 100000 (here '1.5')"},
        {"points", {K::Number, {}, 1.5}, "--points takes a whole number from 2 to 100000 (here 1.5)"},
        {"points", {K::Text, "0x10", 0}, "--points takes a whole number from 2 to 100000 (here '0x10')"},
        {"points", {K::Number, {}, nan}, "--points takes a whole number from 2 to 100000 (here nan)"},
        {"points", {K::Missing, {}, 0}, "--points takes a whole number from 2 to 100000 (here missing)"},
        {"points", {K::Number, {}, 1e6}, "--points takes a whole number from 2 to 100000 (here 1000000)"},
        {"max", {K::Text, "0x0.1", 0}, "--max takes a p above 0 and at most 1 (a u above 0 with --nonconformities), or with --lot a whole D from 1 to N (here '0x0.1')"},
        {"max", {K::Text, "nan", 0}, "--max takes a p above 0 and at most 1 (a u above 0 with --nonconformities), or with --lot a whole D from 1 to N (here 'nan')"},
        {"digits", {K::Number, {}, 18}, "--digits takes a whole number from 1 to 17 (here 18)"},
        {"curve", {K::Text, "OC", 0}, "--curve takes oc, asn, aoq or ati (here 'OC')"},
        {"csv", {K::Text, "yes", 0}, "--csv takes no value (here 'yes')"},
        {"second_sample", {K::Text, "remaining", 0}, "--second-sample needs --lot N (the lot-size model)"},
    };
    for (Case const& c : cases) {
        RawRequest raw = oc_raw();
        if (c.value.kind == K::Text) raw.text(c.field, c.value.text);
        else if (c.value.kind == K::Number) raw.number(c.field, c.value.number);
        else raw.missing(c.field);
        const auto r = answers::read_oc(raw);
        if (*c.refusal == '\0') {
            EXPECT_TRUE(r.ok()) << c.field << ": " << r.refusal().message;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.field;
        EXPECT_EQ(r.refusal().message, c.refusal);
        EXPECT_EQ(r.refusal().exit_code, answers::EXIT_USAGE);
        EXPECT_TRUE(r.refusal().help);
        EXPECT_EQ(r.refusal().field, c.field);
    }
}

// An AQL has one unit per option, and each option takes the other form
// with its sign: a risk point's fraction as "0.65%" is the double nearest
// 0.0065 (not 0.65 / 100, one bit away), a column's percent as "1.0" or
// "1.0%". No hexadecimal; a fraction's percent form is a plain decimal.
TEST(Readers, ReadEachAqlInItsUnitAndTheOtherWithItsSign) {
    struct Case {
        char const* text;
        std::optional<double> fraction, percent;
    };
    const Case cases[] = {
        {"0.0065", 0.0065, 0.0065},
        {"0.65%", 0.0065, 0.65},
        {" 0.65 % ", 0.0065, 0.65},
        {"1.1%", 0.011, 1.1},
        {"1.0", std::nullopt, 1.0},
        {"100%", std::nullopt, 100},
        {"0x1", std::nullopt, std::nullopt},
        {"1e-1%", std::nullopt, 0.1},
        {"%", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"-1%", std::nullopt, std::nullopt},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(answers::aql_fraction(c.text), c.fraction) << c.text;
        EXPECT_EQ(answers::aql_percent(c.text), c.percent) << c.text;
    }
    EXPECT_NE(0.65 / 100, 0.0065);
}

class Answers : public PlanSource {};

// The plan's numbers are read as PROBACC2 reads them: the record carries
// the whole parts the module used, never the typed text; a missing value or
// NaN goes to the module, which refuses it (exit 3), and a negative one is
// refused as outside the domain (exit 2).
TEST_F(Answers, CarryThePlanAsTheModuleUsedIt) {
    RawRequest raw = oc_raw();
    raw.text("c1", "1.9").number("n2", 100.5).text("points", "3");
    const auto request = answers::read_oc(raw);
    ASSERT_TRUE(request.ok()) << request.refusal().message;
    const auto fractional = answers::answer_oc(source_, *request);
    ASSERT_TRUE(fractional.ok()) << fractional.refusal().message;
    EXPECT_EQ(fractional->request.plan.c1, 1);
    EXPECT_EQ(fractional->request.plan.n2, 100);
    const auto whole = answers::answer_oc(source_, *answers::read_oc(RawRequest(oc_raw()).text("points", "3")));
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(text::write_json(answers::oc_value(*fractional)), text::write_json(answers::oc_value(*whole)));

    struct Case {
        void (*set)(RawRequest&);
        int exit_code;
    };
    const Case refused[] = {
        {[](RawRequest& r) { r.missing("c1"); }, answers::EXIT_BAD},
        {[](RawRequest& r) { r.text("c1", "."); }, answers::EXIT_BAD},
        {[](RawRequest& r) { r.number("r1", std::numeric_limits<double>::quiet_NaN()); }, answers::EXIT_BAD},
        {[](RawRequest& r) { r.text("n1", "-50"); }, answers::EXIT_INVALID},
    };
    for (Case const& c : refused) {
        RawRequest r = oc_raw();
        c.set(r);
        const auto read = answers::read_oc(r);
        ASSERT_TRUE(read.ok()) << read.refusal().message;
        const auto a = answers::answer_oc(source_, *read);
        ASSERT_FALSE(a.ok());
        EXPECT_EQ(a.refusal().exit_code, c.exit_code) << a.refusal().message;
        EXPECT_FALSE(a.refusal().help);
    }
}

// The same rule for evaluate, which returns the module's value: a
// fractional count is truncated, and the record says so.
TEST_F(Answers, EvaluateTruncatesCountsAsTheModuleDoes) {
    RawRequest raw;
    raw.number("c1", 1.9).text("r1", "4").text("c2", "4").text("n1", "50").text("n2", "100").text("p", "0.02");
    const auto a = answers::answer_evaluate(source_, *answers::read_evaluate(raw));
    ASSERT_TRUE(a.ok());
    RawRequest whole = raw;
    whole.number("c1", 1);
    const auto b = answers::answer_evaluate(source_, *answers::read_evaluate(whole));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(text::write_json(answers::evaluate_value(*a)), text::write_json(answers::evaluate_value(*b)));
    EXPECT_EQ(a->args[0], 1);
}

// The grid column of the text table is written with the answer's digits,
// like every other number there: a third of 0.1 is 0.0333333, not its 17
// digits.
TEST_F(Answers, TextTableWritesTheGridWithTheAnswersDigits) {
    RawRequest raw = oc_raw();
    raw.text("points", "4").text("max", "0.1");
    const auto a = answers::answer_oc(source_, *answers::read_oc(raw));
    ASSERT_TRUE(a.ok());
    const std::string text = answers::oc_text(*a);
    EXPECT_NE(text.find("\n0.0333333 "), std::string::npos) << text;
    EXPECT_EQ(text.find("0.03333333333333333"), std::string::npos) << text;
    // CSV and JSON keep the grid's own value, to the last bit.
    EXPECT_NE(answers::oc_csv(*a).find("\n0.03333333333333333,"), std::string::npos);
}

// An option added through the layer: --reject reads as a flag, adds one
// field to the record's list, and so one column to the text table, the CSV
// and each JSON row, P(reject) = 1 - P(accept) there.
TEST_F(Answers, RejectAddsOneFieldToEveryFormOfTheTable) {
    RawRequest raw = oc_raw();
    raw.text("points", "3").flag("reject");
    const auto a = answers::answer_oc(source_, *answers::read_oc(raw));
    ASSERT_TRUE(a.ok());
    const JsonValue doc = answers::oc_value(*a);
    JsonValue const* curve = doc.find("curve");
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->size(), 3u);
    for (std::size_t i = 0; i < curve->size(); ++i) {
        const JsonValue row = curve->element(i);
        ASSERT_NE(row.find("p_reject"), nullptr);
        EXPECT_EQ(row.find("p_reject")->as_number(), 1 - row.find("pa")->as_number());
    }
    EXPECT_EQ(answers::oc_csv(*a).substr(0, answers::oc_csv(*a).find('\n')), "p,pa,pa1,pa2,p2,asn,asn_curtailed,p_reject");
    EXPECT_NE(answers::oc_text(*a).find("ASN  P(reject)\n"), std::string::npos) << answers::oc_text(*a);

    // Without it, none of them has the column.
    const auto b = answers::answer_oc(source_, *answers::read_oc(RawRequest(oc_raw()).text("points", "3")));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(answers::oc_value(*b).find("curve")->element(0).find("p_reject"), nullptr);
    EXPECT_EQ(answers::oc_csv(*b).find("p_reject"), std::string::npos);
}

RawRequest design_raw() {
    RawRequest raw;
    raw.text("aql", "0.01").text("ltpd", "0.08");
    return raw;
}

// The words of the design's space and objective are read once: exactly as
// written, anything else refused with the option's one message; counts in
// their ranges, decimal only.
TEST(Readers, DesignReadsItsWordsAndCountsByOneRule) {
    using plans::DesignObjective;
    using plans::SecondSample;
    struct Case {
        char const* field;
        char const* text;
        char const* refusal;  // "" when read
        bool (*holds)(plans::DesignRequest const&);
    };
    const Case cases[] = {
        {"n2", "double", "", [](plans::DesignRequest const& r) { return r.n2 == SecondSample::Double; }},
        {"n2", "free", "", [](plans::DesignRequest const& r) { return r.n2 == SecondSample::Free; }},
        {"n2", "Double", "--n2 takes equal, double or free", nullptr},
        {"r1", "free", "", [](plans::DesignRequest const& r) { return r.r1_free; }},
        {"r1", "c2+1", "", [](plans::DesignRequest const& r) { return !r.r1_free; }},
        {"r1", "c2 + 1", "--r1 takes c2+1 or free", nullptr},
        {"minimise", "asn-max", "", [](plans::DesignRequest const& r) { return r.minimise == DesignObjective::AsnMax; }},
        {"minimise", "asn_max", "--minimise takes asn-aql, asn-ltpd, asn-max or ati", nullptr},
        {"max_calls", "1000000000000", "", [](plans::DesignRequest const& r) { return r.max_calls == 1000000000000; }},
        {"max_calls", "0", "--max-calls takes a whole number from 1 to 1000000000000 (here '0')", nullptr},
        {"max_calls", "0x10", "--max-calls takes a whole number from 1 to 1000000000000 (here '0x10')", nullptr},
        {"max_c", "2.5", "--max-c takes a whole number from 1 to 200 (here '2.5')", nullptr},
    };
    for (Case const& c : cases) {
        const auto read = answers::read_design(RawRequest(design_raw()).text(c.field, c.text));
        if (*c.refusal) {
            ASSERT_FALSE(read.ok()) << c.field << " " << c.text;
            EXPECT_EQ(read.refusal().message, c.refusal);
            EXPECT_EQ(read.refusal().field, c.field);
            EXPECT_TRUE(read.refusal().help);
        } else {
            ASSERT_TRUE(read.ok()) << c.field << " " << c.text << ": " << read.refusal().message;
            EXPECT_TRUE(c.holds(read->search)) << c.field << " " << c.text;
        }
    }
    // The least-ATI design's LTPD is the same option as the least-ASN's,
    // read the same way: a percent with its sign is the decimal fraction.
    RawRequest ati;
    ati.text("process_average", "0.01").text("ltpd", "8%").text("lot", "500");
    const auto read = answers::read_design(ati);
    ASSERT_TRUE(read.ok()) << read.refusal().message;
    EXPECT_TRUE(read->least_ati());
    EXPECT_EQ(read->search.ltpd, 0.08);
}

// A search that runs out of its budget of calls after it found a plan gives
// one record: found, complete false, the best plan so far and the note;
// the full search's plan is no worse. One that finds none in its budget
// gives no plan, and the note.
TEST_F(Answers, DesignThatRanOutOfCallsIsOneRecord) {
    struct Case {
        char const* what;
        RawRequest raw;
        int budget;  // calls after which the search has found a plan, before it covered the space
    };
    const Case cases[] = {
        {"least ASN", RawRequest(design_raw()).text("lot", "500"), 50},
        {"least ATI", RawRequest().text("process_average", "0.01").text("ltpd", "0.08").text("lot", "300"), 20},
    };
    for (Case const& c : cases) {
        const auto full = answers::answer_design(source_, *answers::read_design(c.raw));
        ASSERT_TRUE(full.ok()) << c.what;
        ASSERT_TRUE(full->found.found && full->found.complete) << c.what;
        ASSERT_GT(full->found.evaluations, 40) << c.what;

        const std::string budget = std::to_string(c.budget);
        const auto cut =
            answers::answer_design(source_, *answers::read_design(RawRequest(c.raw).text("max_calls", budget)));
        ASSERT_TRUE(cut.ok()) << c.what;
        EXPECT_EQ(cut->exit_code(), answers::EXIT_NOT_PROVEN) << c.what;
        const JsonValue v = answers::design_value(*cut);
        EXPECT_TRUE(v.find("found")->as_bool()) << c.what;
        EXPECT_FALSE(v.find("complete")->as_bool()) << c.what;
        EXPECT_EQ(v.find("note")->as_text().rfind("not proven least: the search stopped after " + budget + " PROBACC2 calls", 0),
                  0u)
            << c.what;
        ASSERT_NE(v.find("plan"), nullptr) << c.what;
        EXPECT_EQ(v.find("plan")->find("n1")->as_number(), cut->found.plan.n1) << c.what;
        EXPECT_EQ(v.find("evaluations")->as_number(), c.budget) << c.what;
        EXPECT_LE(full->found.objective, cut->found.objective) << c.what;
        const std::string text = answers::design_text(*cut);
        EXPECT_NE(text.find("\nNOT PROVEN LEAST: the best plan found so far; the search stopped after " + budget),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\nPlan: "), std::string::npos) << text;

        const auto none = answers::answer_design(source_, *answers::read_design(RawRequest(c.raw).text("max_calls", "1")));
        ASSERT_TRUE(none.ok()) << c.what;
        EXPECT_EQ(none->exit_code(), answers::EXIT_NOT_MET) << c.what;
        const JsonValue n = answers::design_value(*none);
        EXPECT_FALSE(n.find("found")->as_bool()) << c.what;
        EXPECT_FALSE(n.find("complete")->as_bool()) << c.what;
        EXPECT_EQ(n.find("plan"), nullptr) << c.what;
        EXPECT_EQ(n.find("note")->as_text().rfind("the search stopped after 1 PROBACC2 call", 0), 0u) << c.what;
    }
}

// table reads its AQL as a column in percent, with or without the sign,
// says the unit with the value, and refuses what is not a decimal column or
// a level's word.
TEST(TableAnswers, SaysTheAqlsUnitAndReadsItByOneRule) {
    auto table = [](char const* aql, char const* level) {
        RawRequest raw;
        raw.text("lot_size", "1000").text("aql", aql);
        if (level) raw.text("level", level);
        return answers::read_table(raw);
    };
    struct Case {
        char const* aql;
        char const* level;
        char const* shown;    // the cell's line in the text; "" when refused
        char const* refusal;  // the start of the refusal
    };
    const Case cases[] = {
        {"1.0", nullptr, "Table III-A, code letter J, AQL 1.0 % (normal inspection", ""},
        {"1.0%", nullptr, "Table III-A, code letter J, AQL 1.0 % (normal inspection", ""},
        {"1 %", "III", "Table III-A, code letter K, AQL 1.0 % (normal inspection", ""},
        {"25", "S-2", "Table III-A, code letter C, AQL 25 per 100 units (normal inspection", ""},
        {"0x1", nullptr, "", "the AQL must be one of the table's columns, in percent: 0.010, "},
        // The 0.010 % column, not a fraction (assess's 0.01 is 1 %).
        {"0.01", nullptr, ", AQL 0.010 % (normal inspection", ""},
        {"0.005", nullptr, "", "AQL 0.005 is not a column of Table III-A"},
        {"1.0", "1", "", "the inspection level must be one of S-1, S-2, S-3, S-4, I, II, III (got '1')"},
    };
    for (Case const& c : cases) {
        const auto read = table(c.aql, c.level);
        if (!read.ok()) {
            EXPECT_EQ(read.refusal().message.rfind(c.refusal, 0), 0u) << c.aql << ": " << read.refusal().message;
            EXPECT_TRUE(*c.refusal) << c.aql;
            continue;
        }
        const auto answer = answers::answer_table(*read);
        if (!*c.shown) {
            ASSERT_FALSE(answer.ok()) << c.aql;
            EXPECT_EQ(answer.refusal().message.rfind(c.refusal, 0), 0u) << c.aql << ": " << answer.refusal().message;
            continue;
        }
        ASSERT_TRUE(answer.ok()) << c.aql << ": " << answer.refusal().message;
        EXPECT_NE(answers::table_text(*answer).find(c.shown), std::string::npos) << answers::table_text(*answer);
    }
    EXPECT_EQ(text::write_json(answers::table_value(*answers::answer_table(*table("1.0%", nullptr)))),
              text::write_json(answers::table_value(*answers::answer_table(*table("1.0", nullptr)))));
}

// batch's options through the one reader: counts in their range, decimal
// only, the delimiter's words, the header flags that exclude each other.
TEST(BatchAnswers, ReadTheOptionsByOneRule) {
    struct Case {
        RawRequest raw;
        char const* refusal;  // "" when read
        bool (*holds)(answers::BatchRequest const&);
    };
    const Case cases[] = {
        {RawRequest().text("threads", "1024"), "", [](answers::BatchRequest const& r) { return r.threads == 1024; }},
        {RawRequest().text("threads", "1025"), "--threads takes a whole number from 1 to 1024 (here '1025')", nullptr},
        {RawRequest().number("threads", 2.5), "--threads takes a whole number from 1 to 1024 (here 2.5)", nullptr},
        {RawRequest().text("digits", "0x3"), "--digits takes a whole number from 1 to 17 (here '0x3')", nullptr},
        {RawRequest().text("delimiter", "tab"), "", [](answers::BatchRequest const& r) { return r.delimiter == '\t'; }},
        {RawRequest().text("delimiter", ";").flag("no_header"), "",
         [](answers::BatchRequest const& r) { return r.delimiter == ';' && r.header == text::HeaderChoice::Absent; }},
        {RawRequest().text("delimiter", "x"), "--delimiter takes ',', ';', '|' or a tab (written tab) (here 'x')", nullptr},
        {RawRequest().flag("header").flag("no_header"), "--header and --no-header exclude each other", nullptr},
        {RawRequest().text("file", ""), "batch needs a file name (or - for standard input), not an empty one", nullptr},
        {RawRequest(), "",
         [](answers::BatchRequest const& r) {
             return r.threads == 1 && r.delimiter == ',' && r.header == text::HeaderChoice::Auto && r.file.empty();
         }},
    };
    for (Case const& c : cases) {
        const auto read = answers::read_batch(c.raw);
        if (*c.refusal) {
            ASSERT_FALSE(read.ok()) << c.refusal;
            EXPECT_EQ(read.refusal().message, c.refusal);
            EXPECT_EQ(read.refusal().exit_code, answers::EXIT_USAGE);
        } else {
            ASSERT_TRUE(read.ok()) << read.refusal().message;
            EXPECT_TRUE(c.holds(*read));
        }
    }
}

// scheme's record: each row of the curve has the point's fields, those of
// reduced inspection with the three-state scheme only, and the header says
// the AQL's unit; its words and forms are read by the one rule.
TEST_F(Answers, SchemeRowsHaveThePointsFields) {
    for (bool reduced : {false, true}) {
        RawRequest raw;
        raw.text("lot_size", "1000").text("aql", "1.0").text("points", "3");
        if (reduced) raw.flag("reduced");
        const auto request = answers::read_scheme(raw);
        ASSERT_TRUE(request.ok()) << request.refusal().message;
        const auto a = answers::answer_scheme(source_, *request);
        ASSERT_TRUE(a.ok()) << a.refusal().message;
        const JsonValue v = answers::scheme_value(*a);
        const std::vector<text::Field> fields = answers::scheme_point_fields(reduced);
        EXPECT_EQ(fields.size(), reduced ? 15u : 11u);
        ASSERT_EQ(v.find("curve")->items().size(), 3u);
        for (JsonValue const& row : v.find("curve")->items()) {
            ASSERT_EQ(row.names().size(), fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(row.names()[i], fields[i].name);
        }
        EXPECT_EQ(v.find("reduced")->is_null(), !reduced);
        EXPECT_NE(answers::scheme_text(*a).find(", AQL 1.0 % (code letter J)"), std::string::npos);
    }
    const std::pair<RawRequest, char const*> refused[] = {
        {RawRequest().text("lot_size", "1000").text("aql", "1.0").flag("csv").flag("json"),
         "--csv and --json exclude each other"},
        {RawRequest().text("lot_size", "1000").text("aql", "1.0").text("edition", "Z1.4 "),
         "--edition takes 105e, z1.4 or iso1999"},
        {RawRequest().text("lot_size", "1000").text("aql", "1.0").text("inspection", "normal"),
         "--inspection does not apply here: the scheme uses the normal and the tightened plan"},
        {RawRequest().text("lot_size", "1000").text("aql", "1.0").text("points", "1"),
         "--points takes a whole number from 2 to 100000 (here '1')"},
    };
    for (auto const& [raw, message] : refused) {
        const auto request = answers::read_scheme(raw);
        ASSERT_FALSE(request.ok()) << message;
        EXPECT_EQ(request.refusal().message, message);
    }
}

// switch through the layer: the lots read from their rows, the switching
// rules applied (2 of 5 not accepted: tightened; 5 accepted on tightened:
// normal), one record for every front end; the options by the one rule.
TEST(SwitchAnswers, ApplyTheRulesToTheLotsRead) {
    struct Case {
        char const* lots;
        char const* start;
        char const* next;  // the next lot's inspection
        std::size_t switches;
    };
    const Case cases[] = {
        {"lot,result\n1,accepted\n2,rejected\n3,rejected\n", "normal", "tightened", 1},
        {"# lots\n1,a\n\n2,r\n3,a\n4,a\n5,a\n6,a\n", "normal", "normal", 0},
        {"1,a\n2,a\n3,a\n4,a\n5,a\n", "tightened", "normal", 1},
        {"1,a\n2,a\n3,a\n4,a\n", "tightened", "tightened", 0},
    };
    for (Case const& c : cases) {
        auto request = answers::read_switch(RawRequest().text("start", c.start));
        ASSERT_TRUE(request.ok()) << request.refusal().message;
        std::istringstream in(c.lots);
        ASSERT_FALSE(answers::read_lot_rows(in, &request->rows)) << c.lots;
        const auto a = answers::answer_switch(*request);
        ASSERT_TRUE(a.ok()) << a.refusal().message;
        EXPECT_EQ(a->inspection, c.next) << c.lots;
        EXPECT_EQ(a->switches.size(), c.switches) << c.lots;
        const JsonValue v = answers::switch_value(*a);
        EXPECT_EQ(v.find("switches")->items().size(), c.switches);
        EXPECT_EQ(v.find("next")->find("inspection")->as_text(), c.next);
        EXPECT_EQ(v.find("lots")->as_number(), static_cast<double>(request->rows.size()));
    }
    // Counts of defectives need the plan, which judges them.
    auto request = answers::read_switch(RawRequest());
    std::istringstream counts("1,0\n");
    ASSERT_FALSE(answers::read_lot_rows(counts, &request->rows));
    const auto refused = answers::answer_switch(*request);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal().message, "line 1: counts of defectives need the plan: --standard LOT:LEVEL:AQL");

    const std::pair<RawRequest, char const*> options[] = {
        {RawRequest().text("limit_number", "0x2"), "--limit-number takes a whole number from 0 to 2147483647 (here '0x2')"},
        {RawRequest().text("limit_number", "3").text("edition", "iso1999"),
         "--limit-number: ISO 2859-1:1999 has the switching score in place of limit numbers"},
        {RawRequest().text("start", "relaxed"), "--start takes normal, tightened or reduced"},
        {RawRequest().text("standard", "1200:II:1.3"), "--standard: AQL 1.3 is not a column of Table III-A"},
    };
    for (auto const& [raw, message] : options) {
        const auto read = answers::read_switch(raw);
        ASSERT_FALSE(read.ok()) << message;
        EXPECT_EQ(read.refusal().message.rfind(message, 0), 0u) << read.refusal().message;
    }
}

// verify's options by the one rule: the time limit a count in its range,
// the folder not empty, the flags without values.
TEST(VerifyAnswers, ReadTheOptionsByOneRule) {
    const auto plain = answers::read_verify(RawRequest());
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->references);
    EXPECT_EQ(plain->time_limit_ms, 0);
    const auto given = answers::read_verify(
        RawRequest().text("references", "tables").text("time_limit", "3600000").flag("anonymous").flag("json"));
    ASSERT_TRUE(given.ok()) << given.refusal().message;
    EXPECT_EQ(*given->references, "tables");
    EXPECT_EQ(given->time_limit_ms, 3600000);
    EXPECT_TRUE(given->anonymous && given->json);
    const std::pair<RawRequest, char const*> refused[] = {
        {RawRequest().text("references", ""), "--references needs a folder"},
        {RawRequest().text("time_limit", "0"), "--time-limit takes a whole number from 1 to 3600000 (here '0')"},
        {RawRequest().text("time_limit", "1e3"), "--time-limit takes a whole number from 1 to 3600000 (here '1e3')"},
        {RawRequest().text("anonymous", "yes"), "--anonymous takes no value (here 'yes')"},
    };
    for (auto const& [raw, message] : refused) {
        const auto read = answers::read_verify(raw);
        ASSERT_FALSE(read.ok()) << message;
        EXPECT_EQ(read.refusal().message, message);
    }
}

}  // namespace
