// The command vocabulary: one row per command with its name, the logical
// units it uses and its help page, and the statements the session takes
// besides the commands.
#pragma once

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kCommandCount = 46;
inline constexpr int kCommandNameLength = 17;  // names are compared blank-padded to this width
inline constexpr int kCommandUnitSlots = 7;
inline constexpr int kUnitSlotLength = 9;      // a mark and a unit name of at most 8 characters

// The command numbers: a command's number is the position of its row in
// CommandTable, 1 for AGGREGATION. Listings, logs and dialogs show them.
enum class Command : int {
    Aggregation = 1, Anova, Anovar, Cancorr, Cap, ChangeResponse, Cluster, Compare, Concheck,
    Conjoint, Correlations, Dictionary, Discrim, Export, FactorAnalysis, Fixdata, Fixdict,
    IndexReliability, ItemAnalysis, Quorvex, Lifetable, Listdata, Listdict, LogitLinear, Manova,
    Matrans, Mca, Merge, Minissa, Mna, Monanova, Nonparametric, Probability, Recode, Regression,
    Scatterplot, Search, Sortdata, Tables, Transform, TTest, TextToCsv, Ustats, Wildcode, Import,
    Test,
};

// The units of one command, filled from slot 1 without gaps; empty slots are
// unused. '-' before a name: the unit is optional; '+': it is needed only for
// one of the command's input forms (data or matrix).
using CommandUnits = std::array<std::string_view, kCommandUnitSlots>;

// A row with every slot given: g++ 12 does not treat slots left to their
// default in a nested brace list as constant.
constexpr CommandUnits command_units(std::string_view s1 = {}, std::string_view s2 = {},
                                     std::string_view s3 = {}, std::string_view s4 = {},
                                     std::string_view s5 = {}, std::string_view s6 = {},
                                     std::string_view s7 = {}) {
    return {s1, s2, s3, s4, s5, s6, s7};
}

struct CommandRow {
    Command command;              // its number, which is its position in CommandTable
    std::string_view name;        // the statement's first word
    std::string_view help_topic;  // its page: help/<topic>.txt
    CommandUnits units;
};

inline constexpr std::array<CommandRow, kCommandCount> CommandTable = {{
    {Command::Aggregation, "AGGREGATION", "AGGREGATION",
     command_units("DICTIN", "DATAIN", "DICTOUT", "DATAOUT")},
    {Command::Anova, "ANOVA", "ANOVA",
     command_units("DICTIN", "DATAIN")},
    {Command::Anovar, "ANOVAR", "ANOVAR",
     command_units("DICTIN", "DATAIN")},
    {Command::Cancorr, "CANCORR", "CANCORR",
     command_units("+DICTIN", "+DATAIN", "+MATIN")},
    {Command::Cap, "CAP", "CAP",
     command_units("MATIN", "-MATOUT")},
    {Command::ChangeResponse, "CHANGE_RESPONSE", "CHANGE_RESPONSE",
     command_units("TABLE1", "TABLE2", "PATTERN")},
    {Command::Cluster, "CLUSTER", "CLUSTER",
     command_units("+DICTIN", "+DATAIN", "+MATIN")},
    {Command::Compare, "COMPARE", "COMPARE",
     command_units("MATIN", "TMATIN", "-RMATRIX", "-EMATRIX")},
    {Command::Concheck, "CONCHECK", "CONCHECK",
     command_units("DICTIN", "DATAIN")},
    {Command::Conjoint, "CONJOINT", "CONJOINT",
     command_units("DICTIN", "DATAIN")},
    {Command::Correlations, "CORRELATIONS", "CORRELATIONS",
     command_units("DICTIN", "DATAIN", "-MATOUT", "-COVAR")},
    {Command::Dictionary, "DICTIONARY", "DICTIONARY",
     command_units("-DICTIN", "DICTOUT")},
    {Command::Discrim, "DISCRIM", "DISCRIM",
     command_units("DICTIN", "DATAIN", "-SCORES")},
    {Command::Export, "EXPORT", "EXPORT",
     command_units("DICTIN", "DATAIN", "+DATAOUT", "+CSV FILE", "+SASRUN")},
    {Command::FactorAnalysis, "FACTOR_ANALYSIS", "FACTOR_ANALYSIS",
     command_units("DICTIN", "DATAIN", "MATIN", "-FMATRIX", "-OBLIMIN", "-VARIMAX", "-SCORES")},
    {Command::Fixdata, "FIXDATA", "FIXDATA",
     command_units("DICTIN", "DATAIN", "-DICTOUT", "DATAOUT")},
    {Command::Fixdict, "FIXDICT", "FIXDATA",
     command_units("DICTIN", "DICTOUT")},
    {Command::IndexReliability, "INDEX_RELIABILITY", "INDEX_RELIABILITY",
     command_units("+DICTIN", "+DATAIN", "+MATIN")},
    {Command::ItemAnalysis, "ITEM_ANALYSIS", "ITEM_ANALYSIS",
     command_units("DICTIN", "DATAIN")},
    {Command::Quorvex, "QUORVEX", "qvx_user",
     command_units("DICTIN", "DATAIN")},
    {Command::Lifetable, "LIFETABLE", "LIFETABLE",
     command_units("DICTIN", "DATAIN")},
    {Command::Listdata, "LISTDATA", "LISTDATA",
     command_units("DICTIN", "DATAIN")},
    {Command::Listdict, "LISTDICT", "LISTDICT",
     command_units("DICTIN")},
    {Command::LogitLinear, "LOGIT_LINEAR", "LOGLINEAR",
     command_units("DICTIN", "DATAIN", "-RESIDUAL", "-MATIN", "-MATOUT")},
    {Command::Manova, "MANOVA", "MANOVA",
     command_units("DICTIN", "DATAIN", "-MATIN")},
    {Command::Matrans, "MATRANS", "MATRANS",
     command_units("MATIN", "-MATOUT")},
    {Command::Mca, "MCA", "MCA",
     command_units("DICTIN", "DATAIN", "-RESIDUAL")},
    {Command::Merge, "MERGE", "MERGE",
     command_units("DICTIN1", "DATAIN1", "DICTIN2", "DATAIN2", "DICTOUT", "DATAOUT")},
    {Command::Minissa, "MINISSA", "MINISSA",
     command_units("MATIN", "-MATOUT")},
    {Command::Mna, "MNA", "MNA",
     command_units("DICTIN", "DATAIN", "-RESIDUAL")},
    {Command::Monanova, "MONANOVA", "CONJOINT",
     command_units("DICTIN", "DATAIN")},
    {Command::Nonparametric, "NONPARAMETRIC", "NONPARAMETRIC",
     command_units("DICTIN", "DATAIN", "-MATIN", "-MATOUT")},
    {Command::Probability, "PROBABILITY", "PROBABILITY",
     command_units()},
    {Command::Recode, "RECODE", "RECODE",
     command_units()},
    {Command::Regression, "REGRESSION", "REGRESSION",
     command_units("DICTIN", "DATAIN", "-MATIN", "-RESIDUAL")},
    {Command::Scatterplot, "SCATTERPLOT", "SCATTERPLOT",
     command_units("DICTIN", "DATAIN")},
    {Command::Search, "SEARCH", "SEARCH",
     command_units("DICTIN", "DATAIN", "-RESIDUAL")},
    {Command::Sortdata, "SORTDATA", "SORTDATA",
     command_units("DICTIN", "DATAIN", "DATAOUT")},
    {Command::Tables, "TABLES", "TABLES",
     command_units("DICTIN", "DATAIN", "-MATIN", "-MATOUT")},
    {Command::Transform, "TRANSFORM", "TRANSFORM",
     command_units("DICTIN", "DATAIN", "DICTOUT", "DATAOUT")},
    {Command::TTest, "T-TEST", "T-TEST",
     command_units("DICTIN", "DATAIN")},
    {Command::TextToCsv, "TEXT-TO-CSV", "TEXT-TO-CSV",
     command_units("TEXTFILE", "CSV FILE")},
    {Command::Ustats, "USTATS", "USTATS",
     command_units("DICTIN", "DATAIN", "-ZSCORES")},
    {Command::Wildcode, "WILDCODE", "WILDCODE",
     command_units("DICTIN", "DATAIN")},
    {Command::Import, "IMPORT", "IMPORT",
     command_units()},
    {Command::Test, "TEST", "TEST",
     command_units("DICTIN", "DATAIN", "MATIN", "MATOUT")},
}};

// The row of command number 1 to kCommandCount.
constexpr const CommandRow& command_row(int number) {
    return CommandTable[static_cast<std::size_t>(number - 1)];
}
constexpr const CommandRow& command_row(Command command) { return command_row(static_cast<int>(command)); }

// The number of the command named `name` (upper case, no blanks); 0 when it names none.
constexpr int command_number(std::string_view name) {
    for (const CommandRow& row : CommandTable)
        if (row.name == name) return static_cast<int>(row.command);
    return 0;
}

// Units that commands read or write besides those of their row above, and the
// unit words the statement loop takes for any command. A name that ends in a
// digit (CMAT1, MPUT2, R001) is a unit too.
inline constexpr std::array<std::string_view, 18> OtherUnitNames = {
    "DI",     "DA",      "SOURCE",  "SO",       "SOU",  "SPRINT", "IN",     "INFILE", "OUT",
    "OUTFILE", "ADDPTS", "DMATRIX", "EXCELDAT", "QVX_DATA", "DICT", "DATA", "OUTPUT", "SAVERUN",
};

// A statement the session takes besides the commands above; none of them
// takes file assignments.
struct StatementRow {
    std::string_view name;
    std::string_view help_topic;  // its page: help/<topic>.txt
};

inline constexpr std::array<StatementRow, 7> OtherStatementTable = {{
    {"SET", "SET"},
    {"INCLUDE", "INCLUDE"},
    {"VIEW", "VIEW"},
    {"DEL", "DEL"},
    {"DELETE", "DEL"},
    {"QUIT", "QUIT"},
    {"KALVDATA", "KALVDATA"},
}};

// The help topic of a command or another statement; empty for any other word.
constexpr std::string_view help_topic_of(std::string_view name) {
    if (const int number = command_number(name); number > 0) return command_row(number).help_topic;
    for (const StatementRow& row : OtherStatementTable)
        if (row.name == name) return row.help_topic;
    return {};
}

}  // namespace kalv::resources
