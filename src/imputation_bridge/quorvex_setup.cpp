// The package's setup <root>.SET: the %GETDATA section that declares the
// exchange data, then the %IMPUTE, %PUTDATA, %DESCRIBE and %REGRESS sections
// the options request, statements ending with ";".
#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace kalv::imputation_bridge {
namespace {

// The least width of a setup name: shorter ones are padded with blanks, which name() takes off
// again.
constexpr std::size_t kSetupNameLength = 8;
constexpr std::size_t kLineLength = 512;  // a longer name list continues on further lines
// Goes negated into get_code_labels, in the same argument that brings back the number of labels
// found.
constexpr int kMostCodeLabels = 10;

std::string trimmed(std::string_view text) { return std::string(core::trim_right(text)); }

using core::is_digit;

// ";" ends a statement of the setup and "%" opens a section.
std::string without_statement_marks(std::string text, char replacement) {
    std::replace(text.begin(), text.end(), ';', replacement);
    std::replace(text.begin(), text.end(), '%', replacement);
    return text;
}

// Collects the setup line by line in the order the sections are written. It keeps references to
// the options and names, which must outlive it, and serves for one write(), since that moves the
// lines out.
class SetupWriter {
public:
    SetupWriter(QuorvexOptions& options, const SetupNames& names)
        : o_(options), names_(names), root_(trimmed(options.root_name)),
          title_(trimmed(core::session_state().JobTitle)) {}

    std::vector<std::string> write() {
        write_getdata();
        // Decided anew from the counts, because the later sections choose their input data by this
        // flag and must agree with whether %IMPUTE is written.
        o_.impute_requested = imputation_requested(o_);
        if (o_.impute_requested) write_impute();
        // One section per multiple, after %IMPUTE because it draws on that section's output. Root
        // X with 2 multiples gives X_MULT1 and X_MULT2, the names that write_section_head lists; 0
        // multiples give none.
        for (int i = 1; i <= o_.multiples; ++i) {
            const std::string multiple = std::to_string(i);
            line("%PUTDATA(NAME=" + root_ + "_MULT" + multiple + ",SETUP=NEW);MULT=" + multiple +
                 "; IMPUTATION " + root_ + "_impute;RUN;");
        }
        if (o_.describe_requested) write_describe();
        if (o_.regress_requested) write_regress();
        return std::move(lines_);
    }

private:
    void line(std::string_view text) { lines_.push_back(trimmed(text)); }
    // A statement of the IMPUTE section that DESCRIBE and REGRESS repeat.
    void repeated_line(const std::string& text) {
        line(text);
        repeat_buffer_.push_back(text);
    }

    // Positions count from 1 and are not checked here, so a caller must rule out 0 first.
    std::string name(int position) const { return trimmed(names_[static_cast<std::size_t>(position - 1)]); }

    // The keyword and the names, blanks between, ";" after the last; a line
    // longer than kLineLength breaks between names.
    void statement_of_names(const std::string& keyword, const std::vector<std::string>& names) {
        if (core::aborted()) return;
        std::string current = keyword;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The last name needs one more character for the ";". At 508 characters, a name of 3
            // fits exactly (508 + 1 + 3 = 512), but as the last name it would make 513 and moves
            // to the next line.
            const std::size_t end = i + 1 == names.size() ? 1 : 0;
            // The first test keeps the keyword from standing alone on a line when the first name
            // is too long.
            if (current != keyword && current.size() + 1 + names[i].size() + end > kLineLength) {
                line(current);
                current.clear();
            }
            current += " " + names[i];
        }
        line(current + ";");
    }

    // A sub-list of variable_list: positions, with a 0 joining the two
    // factors of a product (V1*V2), or a run of the analysis variables.
    void name_list(const std::string& keyword, int count, int first) {
        std::vector<std::string> names;
        bool join = false;
        for (int i = first; i < first + count; ++i) {
            // A list starting within the analysis variables is a run of them, so the index is
            // itself the position; past variable_count, the entry holds it. With 6 analysis
            // variables, a list at 3 with count 2 names positions 3 and 4, while one at 7 names
            // whatever position entry 7 holds.
            const int position = first > o_.variable_count ? o_.entry(i) : i;
            // Entries 1, 0, 2, 3 for V1, V2, V3 give "V1*V2" and "V3": the 0 adds the star and the
            // next name is attached to it.
            if (position == 0) {
                // A 0 at the start has no name to extend; the empty one keeps back() valid.
                if (names.empty()) names.emplace_back();
                names.back() += "*";
                join = true;
                continue;
            }
            if (join) {
                names.back() += name(position);
            } else {
                names.push_back(name(position));
            }
            join = false;
        }
        statement_of_names(keyword, names);
    }

    // A V or R followed by digits names a variable: written as its setup
    // name when it is an analysis variable, reported and left otherwise.
    std::string with_checked_references(std::string_view keyword, std::string_view text) const {
        std::string result;
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            std::size_t end = i + 1;
            while (end < text.size() && is_digit(text[end])) ++end;
            // A letter without digits, like any other character, is copied alone and the scan
            // moves on by one.
            if ((c != 'V' && c != 'R') || end == i + 1) {
                result += c;
                ++i;
                continue;
            }
            const std::string_view digits = text.substr(i + 1, end - i - 1);
            // Drops leading zeros but keeps the last digit, so V007 becomes V7 and V000 becomes
            // V0. The names made by make_setup_names have no leading zeros, so the reference must
            // not have them either.
            const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
            const std::string_view number = digits.substr(first);
            // Up to nine digits fit an int; a longer number is copied as it stands, without a
            // lookup.
            if (number.size() > 9) {
                result += text.substr(i, end - i);
            } else {
                // R variables have negative numbers in the list. The value is a variable of its
                // own because the lookup can replace it by a position; here only the status
                // matters.
                int value = std::atoi(std::string(number).c_str()) * (c == 'R' ? -1 : 1);
                result += find_selected_variable(value, keyword) == 0 ? c + std::string(number)
                                                                       : std::string(text.substr(i, end - i));
            }
            i = end;
        }
        return result;
    }

    void title_line(bool repeated) {
        if (title_.empty()) return;
        // The title is trimmed before its marks are replaced, so "Rate 5%" gives "TITLE Rate 5 ;"
        // with a blank where the sign was.
        const std::string text = "TITLE " + without_statement_marks(title_, ' ') + ";";
        repeated ? repeated_line(text) : line(text);
    }

    void write_getdata() {
        line("%GETDATA(NAME=" + root_ + "_DATA, SETUP=NEW);");
        std::string datain = "DATAIN " + root_ + "_data;";
        // Lowers the whole statement, keyword included: root RUN1 gives "datain run1_data;".
        core::lowercase_text(datain);
        line(datain);
        line(o_.print_statement);
        title_line(false);
        line("METADATA;");
        line("VARIABLES");
        const core::UnitSetBlock& set = core::unit_set(o_.input_set);
        std::vector<std::string> codeframes;
        for (int p = 1; p <= o_.variable_count; ++p) {
            const std::string& setup_name = names_[static_cast<std::size_t>(p - 1)];
            std::string label;
            // A set with fewer names than variables gives the rest an empty label instead of
            // reading past the end.
            if (static_cast<std::size_t>(p) <= set.variables.names.size())
                label = trimmed(set.variables.names[static_cast<std::size_t>(p - 1)]);
            std::string quoted;
            // A quote inside the label is doubled so that it does not end the quoted text: the
            // \"net\" of a label is written \"\"net\"\".
            for (char c : label) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            std::string statement = "  NAME=" + setup_name + " LABEL=\"" + quoted +
                                    "\" TYPE FLOATING WIDTH 8 MISSING 1500000000;";
            int count = -kMostCodeLabels;
            std::vector<int> codes;
            std::vector<std::string> labels;
            core::get_code_labels(o_.input_set, o_.entry(p), count, codes, labels);
            if (count > 0) {
                // The CODEFRAME clause belongs before the ";", so the mark is taken off and put
                // back after the clause. Trimming in between removes the padding of the setup
                // name.
                statement.pop_back();
                statement = trimmed(statement + " CODEFRAME " + setup_name) + ";";
                // Collected apart and written after the loop, so that the code frames follow the
                // full list of variables and do not interrupt it.
                codeframes.push_back("CODEFRAME NAME " + trimmed(setup_name));
                for (int k = 0; k < count; ++k) {
                    std::string text = without_statement_marks(trimmed(labels[static_cast<std::size_t>(k)]), '_');
                    // Underscores keep a label in one word: code 1 with "Very good" is written " 1
                    // Very_good". A blank label leaves the code alone.
                    std::replace(text.begin(), text.end(), ' ', '_');
                    codeframes.push_back(" " + std::to_string(codes[static_cast<std::size_t>(k)]) +
                                         (text.empty() ? "" : " " + text));
                }
                codeframes.emplace_back(";");
            }
            line(statement);
        }
        for (const std::string& codeframe : codeframes) line(codeframe);
        line("END;");
        line("RUN;");
    }

    // Both sections take the same four limits and differ in their order. The two arrays must keep
    // equal lengths, or the choice between them in the loop no longer yields an array to iterate
    // over.
    void write_limits(bool regress) {
        const std::pair<std::string_view, const std::string*> impute_order[] = {
            {"MAXPRED ", &o_.maxp_text}, {"MINRSQD ", &o_.minrsqd_text},
            {"MAXLOGI ", &o_.maxlogi_text}, {"MINCODI ", &o_.mincodi_text}};
        const std::pair<std::string_view, const std::string*> regress_order[] = {
            {"MAXLOGI ", &o_.maxlogi_text}, {"MINCODI ", &o_.mincodi_text},
            {"MAXPRED ", &o_.maxp_text}, {"MINRSQD ", &o_.minrsqd_text}};
        for (const auto& [keyword, text] : regress ? regress_order : impute_order) {
            const std::string value(core::trim(*text));
            if (!value.empty()) line(std::string(keyword) + value + ";");
        }
    }

    void write_impute() {
        line("%IMPUTE(name=" + root_ + "_impute, setup=new);");
        line("DATAIN " + root_ + "_data;");
        line(o_.display_coefficients ? "PRINT COEF" : o_.print_statement);
        title_line(true);
        // Continuous is the default type, so the continuous variables get no list of their own;
        // the lists below name the exceptions.
        line("DEFAULT CONTINUOUS;");
        // The count is tested because name_list would write a bare keyword for an empty list.
        if (o_.categorical_count > 0) name_list("CATEGORICAL", o_.categorical_count, o_.categorical_first);
        if (o_.count_vars_count > 0) name_list("COUNT", o_.count_vars_count, o_.count_vars_first);
        if (o_.mixed_count > 0) name_list("MIXED", o_.mixed_count, o_.mixed_first);
        if (o_.transfer_count > 0) name_list("TRANSFER", o_.transfer_count, o_.transfer_first);
        if (o_.interact_count > 0) name_list("INTERACT", o_.interact_count, o_.interact_first);
        if (!core::trim(o_.bounds_text).empty()) {
            std::string bounds = with_checked_references("BOUNDS", o_.bounds_text);
            // squeeze_blanks returns the new length, and the resize cuts off the rest. It comes
            // before the replacements since they look for a single blank between the signs: "V5 <
            // = 10" becomes "V5 <= 10".
            bounds.resize(static_cast<std::size_t>(core::squeeze_blanks(bounds, ' ')));
            core::replace_all_substrings(bounds, "< =", "<=");
            core::replace_all_substrings(bounds, "> =", ">=");
            repeated_line("BOUNDS " + trimmed(bounds) + ";");
        }
        if (!core::trim(o_.restrict_text).empty())
            repeated_line("RESTRICT " + with_checked_references("RESTRICT", o_.restrict_text) + ";");
        if (o_.iterations >= 1) {
            const std::string text = "ITERATIONS " + std::to_string(o_.iterations) + ";";
            o_.multiples >= 1 ? repeated_line(text) : line(text);
        }
        // A negative seed writes no line. Seed 0 is written in this section but not kept for the
        // later ones, which repeat a seed from 1 up.
        if (o_.seed >= 0) {
            const std::string text = "SEED " + std::to_string(o_.seed) + ";";
            o_.seed >= 1 && o_.multiples >= 1 ? repeated_line(text) : line(text);
        }
        if (o_.multiples >= 1) {
            line("MULTIPLES " + std::to_string(o_.multiples) + ";");
            line("DATAOUT " + root_ + "_impute ALL;");
        }
        if (o_.perturb_sir) line("PERTURB=SIR;");
        write_limits(false);
        line("RUN;");
    }

    void write_section_head(const std::string& opening) {
        if (core::aborted()) return;
        line(opening);
        // With 3 multiples and root X the statement is "DATAIN X_MULT1 X_MULT2 X_MULT3;". With
        // fewer than two, the section reads the imputed data, or the exchange data when nothing
        // was imputed.
        if (o_.impute_requested && o_.multiples >= 2) {
            std::vector<std::string> multiples;
            for (int i = 1; i <= o_.multiples; ++i) multiples.push_back(root_ + "_MULT" + std::to_string(i));
            statement_of_names("DATAIN", multiples);
        } else {
            line("DATAIN " + root_ + (o_.impute_requested ? "_impute;" : "_data;"));
        }
        // write_impute fills this buffer, so it must have run before; without imputation the
        // buffer is empty and nothing is repeated.
        if (o_.multiples > 1)
            for (const std::string& repeated : repeat_buffer_) line(repeated);
        line(o_.print_statement);
        title_line(false);
        const std::pair<std::string_view, int> specials[] = {
            {"STRATUM ", o_.stratum_position}, {"CLUSTER ", o_.cluster_position}, {"WEIGHT ", o_.weight_position}};
        for (const auto& [keyword, position] : specials)
            if (position != 0) line(std::string(keyword) + name(position) + ";");
    }

    // The numbers of the PAIR and DIFF lists as typed.
    std::string numbers(int first, int count) const {
        std::string text;
        for (int i = first; i < first + count; ++i) text += (text.empty() ? "" : " ") + std::to_string(o_.entry(i));
        return text;
    }

    void write_describe() {
        write_section_head("%DESCRIBE(name=" + root_ + "_describe, setup=new);");
        if (o_.contrast_count > 0) name_list("CONTRAST", o_.contrast_count, o_.contrast_first);
        if (o_.means_count > 0) name_list("MEAN", o_.means_count, o_.means_first);
        if (o_.table_count > 0) name_list("TABLE", o_.table_count, o_.table_first);
        if (o_.by_count > 0) name_list("BY", o_.by_count, o_.by_first);
        // Pairs and differences reach the setup through this statement, so without a stratum
        // variable they are not written. Pairs 1 2 with differences 1 -1 give "MODEL PAIR (1 2)
        // DIFF (1 -1);", while differences alone put MULT in front.
        if (o_.stratum_position != 0) {
            std::string model = "MODEL ";
            if (o_.pair_count > 0) model += "PAIR (" + numbers(o_.pair_first, o_.pair_count) + ")";
            if (o_.diff_count > 0)
                model += (o_.pair_count > 0 ? " " : "MULT   ") + ("DIFF (" + numbers(o_.diff_first, o_.diff_count) + ")");
            if (o_.pair_count == 0 && o_.diff_count == 0) model += "MULT  ";
            line(model + ";");
        }
        line("RUN;");
    }

    void write_regress() {
        write_section_head("%REGRESS(name=" + root_ + "_regress, setup=new);");
        // An abort met while the head was written ends the section here, before names are looked
        // up.
        if (core::aborted()) return;
        line("DEPENDENT " + name(o_.dependent_position) + ";");
        // The list already includes the categorical predictors that were added to it; the
        // CATEGORICAL statement then marks which ones they are.
        name_list("PREDICTOR", o_.predictor_count, o_.predictor_first);
        if (o_.categorical_predictor_count > 0)
            name_list("CATEGORICAL", o_.categorical_predictor_count, o_.categorical_predictor_first);
        if (o_.regress_by_count > 0) name_list("BY", o_.regress_by_count, o_.regress_by_first);
        // Taken from the options unchanged: neither trimmed nor given a ";" here.
        lines_.push_back("LINK " + o_.link_statement);
        write_limits(true);
        if (o_.no_intercept) line("NOINTER;");
        if (o_.censor_position != 0) {
            // A blank code stands for 0, so the parentheses are not left empty.
            const std::string code = core::trim(o_.censor_code_text).empty() ? "0" : trimmed(o_.censor_code_text);
            std::string censor = name(o_.censor_position) + "(" + code + ");";
            bool quoted = false;
            // Removes blanks outside double quotes: "V4( 1 );" becomes "V4(1);", while a quoted
            // code keeps its own. The flag is captured by reference so that copies of the
            // predicate share it.
            std::erase_if(censor, [&quoted](char c) {
                if (c == '"') quoted = !quoted;
                return c == ' ' && !quoted;
            });
            line("CENSOR " + censor);
        }
        if (o_.offset_count_position != 0 && o_.offset_code_position != 0)
            line("OFFSETS " + name(o_.offset_count_position) + " (" + name(o_.offset_code_position) + " );");
        if (!core::trim(o_.estimates_text).empty())
            line("ESTIMATES " + with_checked_references("ESTIMATES", o_.estimates_text) + ";");
        if (o_.write_predout) line("PREDOUT PRE;");
        if (o_.write_repout) line("REPOUT REP;");
        if (o_.write_estout) line("ESTOUT EST;");
        // Uses the padded name, so V3 is followed by six blanks before the ";".
        if (o_.id_position != 0) lines_.push_back("ID " + names_[static_cast<std::size_t>(o_.id_position - 1)] + ";");
        line("RUN;");
    }

    // Not const, because write() sets impute_requested in the caller's block.
    QuorvexOptions& o_;
    const SetupNames& names_;
    std::string root_;
    std::string title_;
    std::vector<std::string> lines_;
    std::vector<std::string> repeat_buffer_;  // TITLE, BOUNDS, RESTRICT, ITERATIONS, SEED of %IMPUTE
};

}  // namespace

SetupNames make_setup_names(const QuorvexOptions& options) {
    SetupNames names;
    for (int p = 1; p <= options.variable_count; ++p) {
        const int number = options.entry(p);
        std::string name = (number < 0 ? "R" : "V") + std::to_string(std::abs(number));
        // Pads but does not cut: V12 gets five blanks, and a name longer than eight characters
        // stays whole. Cutting could make two variables share a name.
        name.resize(std::max(name.size(), kSetupNameLength), ' ');
        names.push_back(std::move(name));
    }
    return names;
}

bool imputation_requested(const QuorvexOptions& options) {
    // Transfer, weight, cluster and stratum variables do not count: a run with nothing else has no
    // %IMPUTE section, and its analyses read the exchange data.
    return options.continuous_count + options.categorical_count + options.count_vars_count + options.mixed_count +
               options.interact_count >
           0;
}

std::vector<std::string> build_quorvex_setup(QuorvexOptions& options, const SetupNames& names) {
    return SetupWriter(options, names).write();
}

}  // namespace kalv::imputation_bridge
