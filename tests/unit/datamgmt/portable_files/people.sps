DATA LIST LIST /id (F3.0) income (F10.2) sex (A1) name (A12) bdate (ADATE10) small (F8.5) big (F14.0).
BEGIN DATA
1 1234.56 m "Anna Smith" 01/15/1970 0.00001 1000000000000
2 -2.5 f "O'Brien" 12/31/1999 0.12345 123456789012
3 99 m "Zed" . 1 5
END DATA.
VARIABLE LABELS income 'Household income' sex 'Sex of respondent'.
VALUE LABELS id 1 'First' 2 'Second'.
MISSING VALUES income (99, 98, 97) id (900 THRU 999).
EXPORT OUTFILE='people.por'.
