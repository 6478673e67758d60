// The command vocabulary: every command's name and the logical units it uses.
#pragma once

#include <array>
#include <string_view>

namespace kalv::resources {

inline constexpr int kCommandCount = 46;
inline constexpr int kCommandNameLength = 17;  // names are compared blank-padded to this width
inline constexpr int kCommandUnitSlots = 7;
inline constexpr int kUnitSlotLength = 9;      // a mark and a unit name of at most 8 characters

// Command names; the command number is the position, 1 for AGGREGATION.
inline constexpr std::array<std::string_view, kCommandCount> CommandNameTable = {
    "AGGREGATION",       "ANOVA",             "ANOVAR",            "CANCORR",
    "CAP",               "CHANGE_RESPONSE",   "CLUSTER",           "COMPARE",
    "CONCHECK",          "CONJOINT",          "CORRELATIONS",      "DICTIONARY",
    "DISCRIM",           "EXPORT",            "FACTOR_ANALYSIS",   "FIXDATA",
    "FIXDICT",           "INDEX_RELIABILITY", "ITEM_ANALYSIS",     "QUORVEX",
    "LIFETABLE",         "LISTDATA",          "LISTDICT",          "LOGIT_LINEAR",
    "MANOVA",            "MATRANS",           "MCA",               "MERGE",
    "MINISSA",           "MNA",               "MONANOVA",          "NONPARAMETRIC",
    "PROBABILITY",       "RECODE",            "REGRESSION",        "SCATTERPLOT",
    "SEARCH",            "SORTDATA",          "TABLES",            "TRANSFORM",
    "T-TEST",            "TEXT-TO-CSV",       "USTATS",            "WILDCODE",
    "IMPORT",            "TEST",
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

// Units per command, in the order of CommandNameTable.
inline constexpr std::array<CommandUnits, kCommandCount> CommandUnitTable = {
    command_units("DICTIN", "DATAIN", "DICTOUT", "DATAOUT"),                           // AGGREGATION
    command_units("DICTIN", "DATAIN"),                                                 // ANOVA
    command_units("DICTIN", "DATAIN"),                                                 // ANOVAR
    command_units("+DICTIN", "+DATAIN", "+MATIN"),                                     // CANCORR
    command_units("MATIN", "-MATOUT"),                                                 // CAP
    command_units("TABLE1", "TABLE2", "PATTERN"),                                      // CHANGE_RESPONSE
    command_units("+DICTIN", "+DATAIN", "+MATIN"),                                     // CLUSTER
    command_units("MATIN", "TMATIN", "-RMATRIX", "-EMATRIX"),                          // COMPARE
    command_units("DICTIN", "DATAIN"),                                                 // CONCHECK
    command_units("DICTIN", "DATAIN"),                                                 // CONJOINT
    command_units("DICTIN", "DATAIN", "-MATOUT", "-COVAR"),                            // CORRELATIONS
    command_units("-DICTIN", "DICTOUT"),                                               // DICTIONARY
    command_units("DICTIN", "DATAIN", "-SCORES"),                                      // DISCRIM
    command_units("DICTIN", "DATAIN", "+DATAOUT", "+CSV FILE", "+SASRUN"),             // EXPORT
    command_units("DICTIN", "DATAIN", "MATIN", "-FMATRIX", "-OBLIMIN", "-VARIMAX", "-SCORES"), // FACTOR_ANALYSIS
    command_units("DICTIN", "DATAIN", "-DICTOUT", "DATAOUT"),                          // FIXDATA
    command_units("DICTIN", "DICTOUT"),                                                // FIXDICT
    command_units("+DICTIN", "+DATAIN", "+MATIN"),                                     // INDEX_RELIABILITY
    command_units("DICTIN", "DATAIN"),                                                 // ITEM_ANALYSIS
    command_units("DICTIN", "DATAIN"),                                                 // QUORVEX
    command_units("DICTIN", "DATAIN"),                                                 // LIFETABLE
    command_units("DICTIN", "DATAIN"),                                                 // LISTDATA
    command_units("DICTIN"),                                                           // LISTDICT
    command_units("DICTIN", "DATAIN", "-RESIDUAL", "-MATIN", "-MATOUT"),               // LOGIT_LINEAR
    command_units("DICTIN", "DATAIN", "-MATIN"),                                       // MANOVA
    command_units("MATIN", "-MATOUT"),                                                 // MATRANS
    command_units("DICTIN", "DATAIN", "-RESIDUAL"),                                    // MCA
    command_units("DICTIN1", "DATAIN1", "DICTIN2", "DATAIN2", "DICTOUT", "DATAOUT"),   // MERGE
    command_units("MATIN", "-MATOUT"),                                                 // MINISSA
    command_units("DICTIN", "DATAIN", "-RESIDUAL"),                                    // MNA
    command_units("DICTIN", "DATAIN"),                                                 // MONANOVA
    command_units("DICTIN", "DATAIN", "-MATIN", "-MATOUT"),                            // NONPARAMETRIC
    command_units(),                                                                   // PROBABILITY
    command_units(),                                                                   // RECODE
    command_units("DICTIN", "DATAIN", "-MATIN", "-RESIDUAL"),                          // REGRESSION
    command_units("DICTIN", "DATAIN"),                                                 // SCATTERPLOT
    command_units("DICTIN", "DATAIN", "-RESIDUAL"),                                    // SEARCH
    command_units("DICTIN", "DATAIN", "DATAOUT"),                                      // SORTDATA
    command_units("DICTIN", "DATAIN", "-MATIN", "-MATOUT"),                            // TABLES
    command_units("DICTIN", "DATAIN", "DICTOUT", "DATAOUT"),                           // TRANSFORM
    command_units("DICTIN", "DATAIN"),                                                 // T-TEST
    command_units("TEXTFILE", "CSV FILE"),                                             // TEXT-TO-CSV
    command_units("DICTIN", "DATAIN", "-ZSCORES"),                                     // USTATS
    command_units("DICTIN", "DATAIN"),                                                 // WILDCODE
    command_units(),                                                                   // IMPORT
    command_units("DICTIN", "DATAIN", "MATIN", "MATOUT"),                              // TEST
};

// Units that commands read or write besides those of their row above, and the
// unit words the statement loop takes for any command. A name that ends in a
// digit (CMAT1, MPUT2, R001) is a unit too.
inline constexpr std::array<std::string_view, 18> OtherUnitNames = {
    "DI",     "DA",      "SOURCE",  "SO",       "SOU",  "SPRINT", "IN",     "INFILE", "OUT",
    "OUTFILE", "ADDPTS", "DMATRIX", "EXCELDAT", "QVX_DATA", "DICT", "DATA", "OUTPUT", "SAVERUN",
};

// Statement names the session takes besides the commands above; none of them
// takes file assignments.
inline constexpr std::array<std::string_view, 7> OtherStatementNames = {
    "SET", "INCLUDE", "VIEW", "DEL", "DELETE", "QUIT", "KALVDATA",
};

}  // namespace kalv::resources
