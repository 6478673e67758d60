#!/usr/bin/env bash
# Run files a newcomer gets wrong, one row each: what the messages say must
# point at the fix. Each row runs kalvenstat in batch, with nobody to answer,
# in a scratch copy of examples/, and checks the exit code and the words that
# standard error and the print file must hold ("!words": must not hold).
#
#   check.sh KALVENSTAT EXAMPLES_FOLDER
set -u
bin="$1"
examples="$2"
failures=0

# row NAME RC RUNFILE_TEXT WORDS...: the text (\n between lines) runs as t.run.
row() {
    local name="$1" want_rc="$2" text="$3"
    shift 3
    local work
    work="$(mktemp -d)"
    cp "$examples"/*.dic "$examples"/*.dat "$work"/
    printf '%b' "$text" >"$work/t.run"
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
        "$bin" t.run t.lst </dev/null >stdout.txt 2>stderr.txt)
    local rc=$?
    local bad=0
    if [ "$rc" != "$want_rc" ]; then
        echo "$name: exit code $rc, expected $want_rc"; bad=1
    fi
    for words in "$@"; do
        if [ "${words:0:1}" = "!" ]; then
            if grep -qF -- "${words:1}" "$work/stderr.txt"; then
                echo "$name: standard error holds '${words:1}'"; bad=1
            fi
            continue
        fi
        grep -qF -- "$words" "$work/stderr.txt" ||
            { echo "$name: standard error lacks '$words'"; bad=1; }
        if [ "$want_rc" != 0 ] && ! tr -d '\r' <"$work/t.lst" | grep -qF -- "$words"; then
            echo "$name: print file lacks '$words'"; bad=1
        fi
    done
    if [ $bad -ne 0 ]; then
        failures=$((failures + 1))
        echo "--- $name: standard error"; cat "$work/stderr.txt"
    fi
    rm -rf "$work"
}

files="DICTIN=example.dic DATAIN=example.dat"

# A misspelled command: the line, and the names it may have meant.
row misspelled_command 20 "USTAT $files\nAll\nVARS=V1\n" \
    "Not a recognizable command. USTAT $files" \
    "line 1: USTAT is not a command; did you mean USTATS?"
row misspelled_command_alone 20 "SET WIDTH=80\nCORR\nAll\nVARS=V1-V3\n" \
    "Not a recognizable command. CORR" "line 2: CORR is not a command; did you mean CORRELATIONS?"
row several_close_names 20 "ANOV $files\n" "line 1: ANOV is not a command; did you mean ANOVA or ANOVAR?"
row nothing_close 20 "FROBNICATE $files\n" "line 1: FROBNICATE is not a command" "!did you mean"
row session_statement_with_files 20 "QUIT $files\n" "line 1: QUIT takes no file assignments"
row leading_blank 40 " USTATS $files\n" \
    "File Assignment error: USTATS" "line 1: the statement begins with a blank; its command name goes in column 1"
row unknown_command_with_word 20 "FOOBAR x\n" \
    "Not a recognizable command. FOOBAR x" "line 1: FOOBAR is not a command" "!File Assignment error"

# A word that is no UNIT=file assignment: the line with its text, and why.
row extra_word_on_command_line 40 "USTATS $files BAD\nAll\nVARS=V1\n" \
    "File Assignment error: BAD" "line 1 of t.run: USTATS $files BAD" \
    "BAD is not a UNIT=file assignment: the words after a command name must be UNIT=file assignments"
row unit_name_too_long 40 "USTATS DICTIONARY=example.dic\n" \
    "line 1 of t.run: USTATS DICTIONARY=example.dic" "DICTIONARY is not a unit: a unit name has at most 8 characters"
row unit_without_file 40 "USTATS DICTIN=\n" "File Assignment error: DICTIN=" "DICTIN= names no file"

# An option keyword among the file assignments: where it goes instead.
row option_on_command_line 40 "USTATS $files VARS=V1\nAll\n" \
    "File Assignment error: VARS=V1" \
    "line 1: VARS= is an option of USTATS; it goes on the option line (line 3), after the title"
row long_option_on_command_line 40 "USTATS $files REPETITION=(V3=1\$M/2\$F)\nAll\n" \
    "REPETITION= is an option of USTATS; it goes on the option line (line 3), after the title"
row analysis_option_on_command_line 40 "TABLES $files VARS=V3\nAll\n\n" \
    "VARS= is an option of TABLES; it goes on an analysis line (line 4), after the title and the general option line"
row option_without_title 40 "SORTDATA $files DATAOUT=s.dat ID=V3\n" \
    "ID= is an option of SORTDATA; it goes on the option line (line 2), right after the command line"
row unit_of_the_command 0 "USTATS $files ZSCORES=z.txt\nAll\nVARS=V1 ZSCORES\n" "!is an option of"

# A wrong value: the keyword whole, and what its type takes.
row whole_number 90 "USTATS $files\nAll\nVARS=V1 NDEC=X\n" \
    "Option keyword error near: \"C=X\"" "NDEC=X: NDEC takes a whole number"
row number 90 "CORRELATIONS $files\nAll\nVARS=V1-V3 LEVEL=high\n" "LEVEL=high: LEVEL takes a number"
row value_word 90 "SET TIME=MAYBE\n" \
    "MAYB is invalid after TIME" "TIME=MAYBE: TIME takes one of DEFA, ON or OFF"
row set_of_words 90 "USTATS $files\nAll\nVARS=V1 STATS=(MEAN,GEOMEAN)\n" \
    "STATS=(MEAN,GEOMEAN): STATS takes any of SUM, MEAN, SDEV, SKEW, KURT, COFV, RANG and N"
row variable_list 90 "USTATS $files\nAll\nVARS=V1-Vx\n" \
    "VARS=V1-Vx: VARS takes a variable list such as V1,V3-V5"
row text 90 "SET DP='examples\n" "DP='examples: DP takes a text, in single quotes when it holds a blank or a comma"
row group_definition 90 "USTATS $files\nAll\nVARS=V1 REPETITION=V3\n" \
    "REPETITION=V3: REPETITION takes a group definition in parentheses"
row value_missing 90 "USTATS $files\nAll\nVARS=V1 NDEC=\n" "NDEC=: NDEC takes a whole number"

# The option line before the title: the title line comes first.
row swapped_title_and_options 90 "USTATS $files\nVARS=V1 NDEC=2\nExample survey: all respondents\n" \
    "\`VARS=V1 NDEC=2\` on line 2 was read as the title line; the title line comes first, then the option line"
row title_without_options 90 "USTATS $files\nAge and income\nWhat about it\n" "!was read as the title line"

# An empty line before the title is the title: the title is then read as
# the option line, or an empty line after it leaves the option line empty.
# An empty title before the option line is no fault.
row empty_line_before_title 90 "USTATS $files\n\nAGES\nVARS=V1\n" "AGES is not a valid keyword" \
    "line 2 is empty and was read as the title line; the option line follows the title"
row empty_line_after_filter 90 "USTATS $files\nINCLUDE V1=18-65\n\nAges\nVARS=V1\n" \
    "line 3 is empty and was read as the title line; the option line follows the title"
row empty_title 0 "USTATS $files\n\nVARS=V1 NDEC=2\n" "!*****"
row empty_title_and_empty_options 90 "USTATS $files\n\n\n" "No variables found in dictionary" \
    "line 2 is empty and was read as the title line; the option line follows the title"
row empty_title_and_a_wrong_keyword 90 "USTATS $files\n\nVARS=V1 FOO=2\n" "FOO is not a valid keyword" \
    "!is empty and was read as the title line"

# A correct run says nothing of the kind.
row correct_run 0 "USTATS $files\nAll respondents\nVARS=V1-V3 NDEC=2\n" "!ERROR" "!*****"

exit $((failures > 0))
