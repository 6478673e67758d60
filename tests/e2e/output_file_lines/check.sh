#!/usr/bin/env bash
# The heading names an optional output file only when the command writes it:
# an assignment stays in force for the commands after the one that made it,
# and a later command that writes nothing there must not claim the file.
# Each run below goes in a scratch copy of this folder; the heading's file
# lines ("Using ..." and "Creating ...") of every command of the run are
# compared with the expected ones, command by command.
#
#   check.sh KALVENSTAT
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
failures=0

# run NAME RUNFILE_TEXT EXPECTED: runs the text (\n between lines) after
# "SET DP=. OVER=YES"; EXPECTED holds the file lines (\n between them), each
# command's after a line "== COMMAND".
run() {
    local name="$1" text="$2" expected="$3"
    local work
    work="$(mktemp -d)"
    cp "$here"/REG.* "$work"/
    printf 'SET DP=. OVER=YES\n%b' "$text" >"$work/t.run"
    (cd "$work" && KALV_FIXED_CLOCK="2026-01-02 03:04:05" KALV_DIALOG_SCRIPT="" \
        "$bin" t.run t.lst </dev/null >stdout.txt 2>stderr.txt)
    local rc=$?
    # A heading's first line is "*** NAME -- title ***" (or "*** NAME ***") centred.
    local got
    got="$(tr -d '\r' <"$work/t.lst" |
        sed -n -e 's/^ *\*\*\* \([A-Z_-]*\) \(-- .* \)\?\*\*\*$/== \1/p' \
            -e '/^ \(Using dictionary\|Using data file\|Using [A-Z]* file:\|Creating [a-z ]*\(dictionary\|file\)\) /p')"
    if [ "$rc" != 0 ]; then
        echo "$name: exit code $rc"; cat "$work/stderr.txt"; failures=$((failures + 1))
    elif [ "$got" != "$(printf '%b' "$expected")" ]; then
        echo "$name: file lines differ"; diff <(printf '%b\n' "$expected") <(printf '%s\n' "$got")
        failures=$((failures + 1))
    fi
    rm -rf "$work"
}

using=' Using dictionary ./REG.DIC\n Using data file ./REG.DAT'

# RESIDUAL: named by the command that writes it, by none of the later ones.
run residual_file \
'REGRESSION DICTIN=REG.DIC DATAIN=REG.DAT RESIDUAL=RESID.REC\nResiduals\n\nDEPV=1 VARS=2,3 RESIDUALS\nEND
REGRESSION\nNo residuals\n\nDEPV=1 VARS=2,3\nEND
MCA\nNo residuals\nDEPV=1 VARS=V5,V7
MNA\nNo residuals\nDEPV=5 VARS=V6,V7
LOGIT_LINEAR\nNo residuals\nDEPV=7 VARS=V2,V3 LOGIT
SEARCH\nNo group variable\nDEP=V1 MIN=3\nVARS=V5 CODES=1-3\nEND
MCA\nResiduals\nDEPV=1 VARS=V5,V7 RESIDUALS\n' \
"== REGRESSION\n$using\n Creating residual file ./RESID.REC
== REGRESSION\n$using
== MCA\n$using
== MNA\n$using
== LOGIT_LINEAR\n$using
== SEARCH\n$using
== MCA\n$using\n Creating residual file ./RESID.REC"

# Assigned on the command line of a command that is not asked to write it.
run residual_not_asked \
'MNA DICTIN=REG.DIC DATAIN=REG.DAT RESIDUAL=RESID.REC\nNo residuals\nDEPV=5 VARS=V6,V7
SEARCH\nGroup variable\nDEP=V1 MIN=3 G=R98\nVARS=V5 CODES=1-3\nEND\n' \
"== MNA\n$using\n== SEARCH\n$using\n Creating residual file ./RESID.REC"

# The other generated recode files and the matrix files.
run other_outputs \
'USTATS DICTIN=REG.DIC DATAIN=REG.DAT ZSCORES=Z.REC\nZ-scores\nVARS=V1 ZSCORES
USTATS\nNo z-scores\nVARS=V1
CORRELATIONS MATOUT=C.MAT COVAR=V.MAT\nWritten\nVARS=V1-V3 WRITE CWRITE
CORRELATIONS\nKept in the session only\nVARS=V1-V3
TABLES MATOUT=C.MAT\nNever a matrix file\n\nVARS=V5 STRATA=V7\nEND
LOGIT_LINEAR\nNo coefficient matrix\nDEPV=7 VARS=V2,V3 LOGIT
LOGIT_LINEAR\nCoefficient matrix\nDEPV=7 VARS=V2,V3 LOGIT IMATRIX=3
DISCRIM SCORES=S.REC\nNo scores\nVARS=V1-V3 GROUP=(V7=1/2)
DISCRIM\nScores\nVARS=V1-V3 GROUP=(V7=1/2) SCORES\n' \
"== USTATS\n$using\n Using ZSCORES file: ./Z.REC
== USTATS\n$using
== CORRELATIONS\n$using\n Creating matrix file ./C.MAT\n Using COVAR file: ./V.MAT
== CORRELATIONS\n$using
== TABLES\n$using
== LOGIT_LINEAR\n$using
== LOGIT_LINEAR\n$using\n Creating matrix file ./C.MAT
== DISCRIM\n$using
== DISCRIM\n$using\n Creating factor scores file ./S.REC"

# FACTOR_ANALYSIS writes its factor matrix as a file only with WRITE.
run factor_matrix \
'FACTOR_ANALYSIS DICTIN=REG.DIC DATAIN=REG.DAT FMATRIX=F.MAT\nWritten\n\nVARS=V1-V4 FMATRIX=5 WRITE\nEND
FACTOR_ANALYSIS\nKept in the session only\n\nVARS=V1-V4 FMATRIX=5\nEND\n' \
"== FACTOR_ANALYSIS\n$using\n Using FMATRIX file: ./F.MAT\n== FACTOR_ANALYSIS\n$using"

exit $((failures > 0))
