#!/usr/bin/env python3
"""The reference data statistical packages are graded on (NIST StRD), run
through the commands that compute their statistics: every certified value
must equal the printed number to every digit printed.

    check_nist.py KALVENSTAT CASE

A case names its run file, the files it reads (fixtures under tests/data/strd
or data built here, as NumAcc1-4 are) and the certified values with the
pattern that finds each in the listing: a regular expression whose first
group is the printed number. The certified value must lie within half a unit
of the printed number's last digit.
"""
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
STRD = ROOT / "tests" / "data" / "strd"


def dictionary(width, ndec):
    """A dictionary of one variable V1 of `width` columns and `ndec` decimals."""
    header = "   5                    0".ljust(75) + "00000"
    record = f"T{1:5d}{1:5d}   {'X':24s}C  {1:5d}{width:3d}{ndec:2d}".ljust(72) + "NUM00000"
    return header + "\n" + record + "\n"


def numacc(centre, step, pairs):
    """A NumAcc set: the centre value, then pairs a step below and above it."""
    values = [Decimal(centre)]
    for _ in range(pairs):
        values += [Decimal(centre) - Decimal(step), Decimal(centre) + Decimal(step)]
    return values


def numacc_files(values, ndec):
    width = 12
    lines = [f"{int(v.scaleb(ndec)):{width}d}" for v in values]
    return {"numacc.dic": dictionary(width, ndec), "numacc.dat": "\n".join(lines) + "\n"}


USTATS_RUN = """SET DP=.
USTATS DICTIN=numacc.dic DATAIN=numacc.dat
NIST {name}
VARS=V1 NDEC={printed}
"""

# The USTATS row of V1: N, mean, standard deviation, skewness.
USTATS_MEAN = r"\bV1\s+[\d,]+\s+(\S+)"
USTATS_SD = r"\bV1\s+[\d,]+\s+\S+\s+(\S+)"
USTATS_SKEWNESS = r"\bV1\s+[\d,]+\s+\S+\s+\S+\s+(\S+)"


def numacc_case(name, values, ndec, mean, sd, printed=6):
    return {
        "run": USTATS_RUN.format(name=name, printed=printed),
        "files": numacc_files(values, ndec),
        "checks": [(USTATS_MEAN, mean), (USTATS_SD, sd), (USTATS_SKEWNESS, "0")],
    }


ANOVA_RUN = """SET DP=.
ANOVA DICTIN=smls.dic DATAIN=smls.dat
NIST {name}

VARS=V1 DEPV=V2
END
"""


def smls_case(name, n):
    """SmLs01-06: nine groups of n cases; 04-06 are 01-03 plus 1,000,000."""
    certified = {
        21: ("1.68", "1.8", "21", "0.482758620689655"),
        201: ("16.08", "18", "201", "0.471830985915493"),
        2001: ("160.08", "180", "2001", "0.470712773465067"),
    }
    between, within, f, r2 = certified[n]
    return {
        "run": ANOVA_RUN.format(name=name),
        "files": {"smls.dic": STRD / f"{name.lower()}.dic", "smls.dat": STRD / f"{name.lower()}.dat"},
        "checks": [
            (r"Between means sum of squares\s+(\S+)", between),
            (r"Within groups sum of squares\s+(\S+)", within),
            (r"F\(8,\d+\)\s+(\S+)", f),
            (r"ETA Squared\s+(\S+)", r2),
        ],
    }


REGRESSION_RUN = """SET DP=.
REGRESSION DICTIN={stem}.dic DATAIN={stem}.dat
NIST {name}
PRINT=(U)
DEPV=1 VARS={predictors}
END
"""

def wampler_files(error):
    """Wampler1's y = 1 + x + ... + x^5 at x = 0 .. 20, plus error * (-1)^x,
    with the powers of x as variables 2-6."""
    header = "   5                    0".ljust(75) + "00000"
    names = ["y", "x", "x2", "x3", "x4", "x5"]
    records = [f"T{v:5d}{v:5d}   {name:24s}C  {12 * v - 11:5d} 12 0".ljust(72) + "STR00000"
               for v, name in enumerate(names, start=1)]
    lines = []
    for x in range(21):
        y = sum(x ** k for k in range(6)) + error * (-1) ** x
        lines.append("".join(f"{value:12d}" for value in [y] + [x ** k for k in range(1, 6)]))
    return {"wampler.dic": "\n".join([header] + records) + "\n", "wampler.dat": "\n".join(lines) + "\n"}


# Wampler1 plus an error of +-1: R-squared is 1 - 1.1E-12, which the swept
# correlations cannot tell from 1; the residuals of the cases can. Not NIST
# data: its values are exact, by rational arithmetic on the normal
# equations (R's lm agrees to its printed digits).
WAMPLER_ERROR_CHECKS = [
    (r"STANDARD ERROR OF ESTIMATE\s+(\S+)", "1.16258420037441"),
    (r"CONSTANT TERM\s+(\S+)", "1.52298136645963"),
    (r"^\s*V2\s+x\s+(\S+)", "0.590792838874680"),
    (r"^\s*V3\s+x2\s+(\S+)", "1.08507201507605"),
    (r"^\s*V4\s+x3\s+(\S+)", "0.993538834298021"),
    (r"^\s*V5\s+x4\s+(\S+)", "1.00016152914255"),
    (r"^\s*V6\s+x5\s+(\S+)", "1"),
    (r"^\s*V6\s+x5\s+\S+\s+(\S+)", "0.0000553301174474740"),
]

# SmLs01 through REGRESSION with a dummy per group (group 9 the reference):
# the certified F and R-squared, and each B the difference of two group means
# of the data (1.4, 1.3, 1.5, ... against 1.5), exactly 0 for a group whose
# mean is the reference's.
SMLS_DUMMIES_RUN = """SET DP=.
REGRESSION DICTIN=smls.dic DATAIN=smls.dat
NIST SmLs01 with dummies
CAT PRINT=U
V1(1,2,3,4,5,6,7,8,9)
DEPV=2 VARS=1
END
"""

CASES = {
    "NumAcc1": numacc_case("NumAcc1", [Decimal(v) for v in ("10000001", "10000003", "10000002")], 0,
                           "10000002", "1"),
    "NumAcc2": numacc_case("NumAcc2", numacc("1.2", "0.1", 500), 1, "1.2", "0.1"),
    "NumAcc3": numacc_case("NumAcc3", numacc("1000000.2", "0.1", 500), 1, "1000000.2", "0.1"),
    "NumAcc4": numacc_case("NumAcc4", numacc("10000000.2", "0.1", 500), 1, "10000000.2", "0.1"),
    # Seven decimals: a plain sum of the values loses the mean's last one.
    "NumAcc4Wide": numacc_case("NumAcc4", numacc("10000000.2", "0.1", 500), 1, "10000000.2", "0.1", 7),
    "SmLs01": smls_case("SmLs01", 21),
    "SmLs02": smls_case("SmLs02", 201),
    "SmLs03": smls_case("SmLs03", 2001),
    "SmLs04": smls_case("SmLs04", 21),
    "SmLs05": smls_case("SmLs05", 201),
    "SmLs06": smls_case("SmLs06", 2001),
    "SmLs01Dummies": {
        "run": SMLS_DUMMIES_RUN,
        "files": {"smls.dic": STRD / "smls01.dic", "smls.dat": STRD / "smls01.dat"},
        "checks": [
            (r"F-RATIO FOR THE REGRESSION\s+(\S+)", "21"),
            (r"FRACTION OF EXPLAINED VARIANCE\s+(\S+)", "0.482758620689655"),
            (r"CONSTANT TERM\s+(\S+)", "1.5"),
            (r"V1-2\s+treatment\s+(\S+)", "-0.2"),
            (r"V1-3\s+treatment\s+(\S+)", "0"),
            (r"V1-3\s+treatment\s+\S+\s+\S+\s+(\S+)", "0"),
        ],
    },
    "Norris": {
        "run": REGRESSION_RUN.format(stem="norris", name="Norris", predictors="2"),
        "files": {"norris.dic": STRD / "norris.dic", "norris.dat": STRD / "norris.dat"},
        "checks": [
            (r"STANDARD ERROR OF ESTIMATE\s+(\S+)", "0.884796396144373"),
            (r"FRACTION OF EXPLAINED VARIANCE\s+(\S+)", "0.999993745883712"),
            (r"F-RATIO FOR THE REGRESSION\s+(\S+)", "5436385.54079785"),
            (r"CONSTANT TERM\s+(\S+)", "-0.262323073774029"),
            (r"CONSTANT TERM.*STD\. ERROR\s+(\S+)", "0.232818234301152"),
            (r"^\s*V2\s+x\s+(\S+)", "1.00211681802045"),
            (r"^\s*V2\s+x\s+\S+\s+(\S+)", "0.429796848199937E-03"),
        ],
    },
    # Each variable on the other through CORRELATIONS: near a perfect fit
    # the F-ratio's twelve printed digits need the residuals themselves.
    "NorrisPairs": {
        "run": """SET DP=.
CORRELATIONS DICTIN=norris.dic DATAIN=norris.dat
NIST Norris
PRINT=REGR VARS=(V1,V2)
""",
        "files": {"norris.dic": STRD / "norris.dic", "norris.dat": STRD / "norris.dat"},
        "checks": [
            (r"^\s*V1\s+V2\s+(\S+)", "1.00211681802045"),
            (r"^\s*V1\s+V2\s+\S+\s+(\S+)", "-0.262323073774029"),
            (r"^\s*V1\s+V2\s+\S+\s+\S+\s+(\S+)", "0.884796396144373"),
            (r"^\s*V1\s+V2\s+\S+\s+\S+\s+\S+\s+(\S+)", "5436385.54079785"),
            (r"^\s*V2\s+V1\s+\S+\s+\S+\s+\S+\s+(\S+)", "5436385.54079785"),
        ],
    },
    # Two instruments' 48 weighings of silver, alike in their first seven
    # digits: ANOVA, and T-TEST's t, the root of F on 1 and 46 degrees.
    "AtmWtAg": {
        "run": """SET DP=.
ANOVA DICTIN=atmwtag.dic DATAIN=atmwtag.dat
NIST AtmWtAg

VARS=V1 DEPV=V2
END
T-TEST DICTIN=atmwtag.dic DATAIN=atmwtag.dat
NIST AtmWtAg

VARS=V2 GROUP=V1 TABULAR
END
""",
        "files": {"atmwtag.dic": STRD / "atmwtag.dic", "atmwtag.dat": STRD / "atmwtag.dat"},
        "checks": [
            (r"Between means sum of squares\s+(\S+)", "3.63834187500000E-09"),
            (r"Within groups sum of squares\s+(\S+)", "1.04951729166667E-08"),
            (r"F\(1,46\)\s+(\S+)", "15.9467335677930"),
            (r"ETA Squared\s+(\S+)", "0.257426544538321"),
            (r"^\s*V2\s.*\s(\S+)\s+\S+\s+46\s+agweight", str(Decimal("15.9467335677930").sqrt())),
        ],
    },
    # NIST's certified Wampler1: a perfect fit, which REGRESSION refuses.
    "Wampler1": {
        "run": REGRESSION_RUN.format(stem="wampler", name="Wampler1", predictors="2-6"),
        "files": wampler_files(0),
        "checks": [
            (r"STANDARD ERROR OF ESTIMATE\s+(\S+)", "0"),
            (r"\*\*\*\*\* Invalid regression: standard error <= (\S+)", "0"),
        ],
    },
    "Wampler1Error": {
        "run": REGRESSION_RUN.format(stem="wampler", name="Wampler1 with an error", predictors="2-6"),
        "files": wampler_files(1),
        "checks": WAMPLER_ERROR_CHECKS,
    },
    "Longley": {
        "run": REGRESSION_RUN.format(stem="longley", name="Longley", predictors="2-7"),
        "files": {"longley.dic": STRD / "longley.dic", "longley.dat": STRD / "longley.dat"},
        "checks": [
            (r"STANDARD ERROR OF ESTIMATE\s+(\S+)", "304.854073561965"),
            (r"FRACTION OF EXPLAINED VARIANCE\s+(\S+)", "0.995479004577296"),
            (r"F-RATIO FOR THE REGRESSION\s+(\S+)", "330.285339234588"),
            (r"CONSTANT TERM\s+(\S+)", "-3482258.63459582"),
            (r"^\s*V2\s+GNPDEFL\s+(\S+)", "15.0618722713733"),
            (r"^\s*V3\s+GNP\s+(\S+)", "-0.358191792925910E-01"),
            (r"^\s*V4\s+UNEMP\s+(\S+)", "-2.02022980381683"),
            (r"^\s*V5\s+ARMED\s+(\S+)", "-1.03322686717359"),
            (r"^\s*V6\s+POP\s+(\S+)", "-0.511041056535807E-01"),
            (r"^\s*V7\s+YEAR\s+(\S+)", "1829.15146461355"),
            (r"CONSTANT TERM.*STD\. ERROR\s+(\S+)", "890420.383607373"),
            (r"^\s*V2\s+GNPDEFL\s+\S+\s+(\S+)", "84.9149257747669"),
            (r"^\s*V3\s+GNP\s+\S+\s+(\S+)", "0.334910077722432E-01"),
            (r"^\s*V4\s+UNEMP\s+\S+\s+(\S+)", "0.488399681651699"),
            (r"^\s*V5\s+ARMED\s+\S+\s+(\S+)", "0.214274163161675"),
            (r"^\s*V6\s+POP\s+\S+\s+(\S+)", "0.226073200069370"),
            (r"^\s*V7\s+YEAR\s+\S+\s+(\S+)", "455.478499142212"),
        ],
    },
}


def printed_number(text):
    """The value of a printed number and half a unit of its last digit."""
    text = text.replace(",", "")
    mantissa, _, exponent = text.upper().partition("E")
    if mantissa.endswith("."):
        mantissa = mantissa[:-1]
    value = Decimal(mantissa)
    half = Decimal(5).scaleb(value.as_tuple().exponent - 1)
    scale = int(exponent) if exponent else 0
    return value.scaleb(scale), half.scaleb(scale)


def main():
    binary, name = str(Path(sys.argv[1]).resolve()), sys.argv[2]
    case = CASES[name]
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        (work / "nist.run").write_text(case["run"])
        for target, source in case["files"].items():
            if isinstance(source, Path):
                shutil.copy(source, work / target)
            else:
                (work / target).write_text(source)
        result = subprocess.run([binary, "nist.run", "nist.lst"], cwd=work, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True,
                                env={"KALV_FIXED_CLOCK": "2026-01-02 03:04:05", "KALV_DIALOG_SCRIPT": "",
                                     "PATH": "/usr/bin:/bin"})
        listing = (work / "nist.lst").read_text(errors="replace") if (work / "nist.lst").exists() else ""
    if result.returncode != 0:
        print(f"exit code {result.returncode}\n{result.stderr}")
        return 1
    failures = 0
    lines = listing.splitlines()
    for pattern, certified in case["checks"]:
        found = next((m for m in (re.search(pattern, line) for line in lines) if m), None)
        if found is None:
            print(f"not in the listing: {pattern}")
            failures += 1
            continue
        try:
            value, half = printed_number(found.group(1))
        except ArithmeticError:
            value, half = None, None
        if value is None or abs(value - Decimal(certified)) > half:
            print(f"{pattern}: printed {found.group(1)}, certified {certified}")
            failures += 1
    if failures:
        print(listing)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
