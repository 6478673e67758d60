#!/usr/bin/env bash
# A failed batch run says why: for each run file below, kalvenstat runs in a
# scratch copy of this folder with nobody to answer, and the exit code, lines
# of the print file and lines of standard error are checked.
#
#   check.sh KALVENSTAT
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
long="$(printf 'X%.0s' $(seq 6000))"  # a file name that makes the statement too long
failures=0

# run NAME RC RUNFILE_TEXT [ARGS...]: runs the text (\n between lines) as t.run
# and leaves the print file, standard error and exit code for the checks.
run() {
    name="$1" want_rc="$2" text="$3"
    shift 3
    work="$(mktemp -d)"
    cp "$here"/survey.* "$here"/random.dic "$work"/
    mkdir "$work/adir"
    : >"$work/locked.dat" && chmod 000 "$work/locked.dat"
    printf '%b' "${text//\{LONG\}/$long}" >"$work/t.run"
    local argv=("$@")
    [ ${#argv[@]} -eq 0 ] && argv=(t.run t.lst)
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
        "$bin" "${argv[@]}" </dev/null >stdout.txt 2>stderr.txt)
    rc=$?
    if [ "$rc" != "$want_rc" ]; then
        echo "$name: exit code $rc, expected $want_rc"; failures=$((failures + 1))
    fi
    if [ "$want_rc" != 0 ] && [ ! -e "$work/KALV_STOP$want_rc" ]; then
        echo "$name: no KALV_STOP$want_rc"; failures=$((failures + 1))
    fi
}

# printed LINE...: each line is a whole line of the print file.
printed() {
    for line in "$@"; do
        tr -d '\r' <"$work/t.lst" | grep -qxF -- "$line" ||
            { echo "$name: print file lacks '$line'"; failures=$((failures + 1)); }
    done
}

# said LINE...: each line is a whole line of standard error.
said() {
    for line in "$@"; do
        grep -qxF -- "$line" "$work/stderr.txt" ||
            { echo "$name: standard error lacks '$line'"; failures=$((failures + 1)); }
    done
}

# Nothing outside printable ASCII (and CR LF in the print file) is written.
printable_only() {
    if LC_ALL=C grep -q $'[^ -~\r]' "$work/t.lst" || LC_ALL=C grep -q '[^ -~]' "$work/stderr.txt"; then
        echo "$name: a byte outside printable ASCII was written"; failures=$((failures + 1))
    fi
}

done_with() {
    [ $failures -ne 0 ] && { echo "--- $name: standard error"; cat "$work/stderr.txt"; }
    chmod -R u+rwx "$work" && rm -rf "$work"
}

run missing_data_file 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=nosuch.dat\nAll\nVARS=V1\n'
printed " ***** ./nosuch.dat does not exist" " ***** Abnormal termination of USTATS"
said "***** ./nosuch.dat does not exist" "Abnormal termination of USTATS (line 2 of t.run)"
done_with

run option_keyword_error 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=survey.dat\nAll\nVARS=V1 XYZ=3\n'
printed " ***** XYZ is not a valid keyword" "       VARS=V1 XYZ=3"
said "***** XYZ is not a valid keyword" "Abnormal termination of USTATS (line 4 of t.run: VARS=V1 XYZ=3)"
done_with

run forgotten_title_line 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=survey.dat\nVARS=V1\n'
printed " ***** End of the run file while reading the statements of USTATS" \
    "       \`VARS=V1\` on line 3 was read as the title line; the option line follows the title"
said "***** End of the run file while reading the statements of USTATS" \
    "      \`VARS=V1\` on line 3 was read as the title line; the option line follows the title" \
    "Abnormal termination of USTATS (line 3 of t.run: VARS=V1)"
done_with

# A run file that ends inside a statement (its last line continued): the
# failure names the line that statement began on and quotes it.
run ends_inside_a_statement 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=survey.dat\nAges\nVARS=V1 -\n'
said "***** End of the run file while reading the statements of USTATS" \
    "Abnormal termination of USTATS (line 4 of t.run: VARS=V1 -)"
done_with
run ends_inside_a_joined_statement 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=survey.dat\nAges\nVARS=V1-\n2 -\n'
said "Abnormal termination of USTATS (line 4 of t.run: VARS=V12 -)"
done_with

# A title line on its own before the option line: the keywords of an analysis
# line read as TABLES' general option line say where they belong.
run analysis_keywords_on_the_general_line 90 'SET DP=.\nTABLES IN=survey\nAll\nVARS=V1 STRATA=V3 STATS=CHI\n'
hint="VARS, STRATA and STATS belong on an analysis line; TABLES reads its general option line first (leave it empty when there is none)"
printed " ***** VARS is not a valid keyword, STRA is not a valid keyword, STAT is not a valid keyword" "       $hint"
said "***** VARS is not a valid keyword, STRA is not a valid keyword, STAT is not a valid keyword" "      $hint" \
    "Abnormal termination of TABLES (line 4 of t.run: VARS=V1 STRATA=V3 STATS=CHI)"
done_with

# Every reason of the failed command reaches standard error before the end
# line, with a print file too, and each once: without a print file, and when
# the prompt nobody answers has said it already.
said_once() {  # LINE: a whole line of standard error, exactly once
    [ "$(grep -cxF -- "$1" "$work/stderr.txt")" = 1 ] ||
        { echo "$name: standard error does not say '$1' exactly once"; failures=$((failures + 1)); }
}
run reason_with_print_file 90 'SET DP=.\nUSTATS IN=survey\nAll\nVARS=V1,V30\n'
printed " ***** Variable V30 not defined in dictionary"
[ "$(tail -2 "$work/stderr.txt")" = $'***** Variable V30 not defined in dictionary\nAbnormal termination of USTATS (line 4 of t.run: VARS=V1,V30)' ] ||
    { echo "$name: the reason does not come right before the end line"; failures=$((failures + 1)); }
done_with
# Without a print file the listing goes to standard output, and the failure
# still ends the run with 90.
run reason_without_print_file 90 'SET DP=.\nUSTATS IN=survey\nAll\nVARS=V1,V30\n' t.run
said_once "***** Variable V30 not defined in dictionary"
said "Abnormal termination of USTATS (line 4 of t.run: VARS=V1,V30)"
done_with
run reason_said_by_the_prompt 90 'SET DP=.\nMNA DICTIN=survey.dic DATAIN=survey.dat\nAll\nDEPV=3\n'
said_once "***** No predictors specified"
done_with

run recode_syntax_error 90 'SET DP=.\nRECODE\n R1=V1+\nEND\n'
printed " ***** Incorrect order of operands and operators" "       R1=V1+"
said "***** Incorrect order of operands and operators" "Abnormal termination of RECODE (line 3 of t.run: R1=V1+)"
done_with

run unknown_command 20 'SET DP=.\nTEST\nFOO DICTIN=survey.dic\n'
printed " ***** Not a recognizable command. FOO DICTIN=survey.dic"
said "ERROR: Not a recognizable command. FOO DICTIN=survey.dic"
done_with

run too_long_first 90 'USTATS DATAIN={LONG}\n'
printed " ***** Statement too long" " ***** Abnormal termination of USTATS"
said "Abnormal termination of USTATS (line 1 of t.run)"
done_with

run too_long_later 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=survey.dat\nAll\nVARS=V1\nUSTATS DATAIN={LONG}\n'
printed " ***** Statement too long" " ***** Abnormal termination of USTATS"
said "Abnormal termination of USTATS (line 5 of t.run)"
done_with

run include_missing 0 'SET DP=.\nINCLUDE nothing.run\n'
printed ' ***** RUN file "nothing.run" invalid or does not exist.'
said 'Error: RUN file "nothing.run" invalid or does not exist.'
done_with

run directory_as_datain 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=adir\nAll\nVARS=V1\n'
printed " ***** ./adir is a directory"
said "***** ./adir is a directory" "Abnormal termination of USTATS (line 2 of t.run)"
done_with

run directory_as_print_file 50 'TEST\n' t.run adir
said "Error: SPRINT assignment adir failed: Is a directory"
done_with

run directory_as_sprint 40 'SET DP=.\nTEST SPRINT=adir\n'
said "Error: SPRINT assignment adir failed: Is a directory" "ERROR: File Assignment error: adir"
done_with

for command in FIXDICT FIXDATA; do
    run "${command,,}_from_a_run_file" 90 "SET DP=.\n$command DICTIN=survey.dic DATAIN=survey.dat DICTOUT=new.dic DATAOUT=new.dat\n"
    printed " ***** Using a RUNFILE not possible with FIXDATA." " ***** Abnormal termination of $command"
    said "***** Using a RUNFILE not possible with FIXDATA." "Abnormal termination of $command (line 2 of t.run)"
    [ -e "$work/survey.csv" ] || [ -e "$work/new.csv" ] && { echo "$name: a correction file was written"; failures=$((failures + 1)); }
    done_with
done

run in_names_the_files_opened 0 'SET DP=.\nUSTATS IN=survey\nAll\nVARS=V1\n'
printed " Using dictionary ./survey.dic" " Using data file ./survey.dat"
done_with

run dictionary_of_random_bytes 90 'SET DP=.\nUSTATS DICTIN=random.dic DATAIN=survey.dat\nAll\nVARS=V1\n'
printable_only
tr -d '\r' <"$work/t.lst" | grep -q '^ \*\*\*\*\* Invalid Dictionary Descriptor: .*?' ||
    { echo "$name: the descriptor is not echoed with '?'"; failures=$((failures + 1)); }
done_with

# A statement the command cannot run without, in batch: its message, then the end.
run mna_without_dependent 90 'SET DP=.\nMNA DICTIN=survey.dic DATAIN=survey.dat\nAll\nVARS=V3\n'
said "***** Need to specify dependent variable)" "Abnormal termination of MNA (line 4 of t.run: VARS=V3)"
printed " ***** Need to specify dependent variable)"
done_with

run mna_without_predictors 90 'SET DP=.\nMNA DICTIN=survey.dic DATAIN=survey.dat\nAll\nDEPV=3\n'
said "***** No predictors specified" "Abnormal termination of MNA (line 4 of t.run: DEPV=3)"
printed " ***** No predictors specified"
done_with

# A dialog nobody can answer is cancelled with one line, not its captions.
run probability_without_terminal 0 'PROBABILITY\nTEST\n'
[ "$(cat "$work/stderr.txt")" = "Probability: cancelled, no terminal to answer it" ] ||
    { echo "$name: standard error is not the one line"; failures=$((failures + 1)); }
done_with

# A file that exists but cannot be read (root reads every file).
if [ "$(id -u)" -ne 0 ]; then
    run unreadable_datain 90 'SET DP=.\nUSTATS DICTIN=survey.dic DATAIN=locked.dat\nAll\nVARS=V1\n'
    said "***** ./locked.dat cannot be read: Permission denied"
    done_with
fi

exit $((failures > 0))
