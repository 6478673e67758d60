#!/bin/sh
# Stands in for the spreadsheet program: checks that it got the shipped
# workbook as its one argument after its own option, then saves the sheet
# as a user would, with two cases, as SURVEY.CSV.
[ "$#" = 2 ] && [ "$1" = --wait ] || { echo "arguments: $*" >&2; exit 1; }
case "$2" in */data/KALVDATA.XLS) ;; *) echo "not the shipped workbook: $2" >&2; exit 1 ;; esac
[ -f "$2" ] || { echo "no workbook $2" >&2; exit 1; }
printf '%s\r\n' \
  'To Save: choose File - Save As - file type Text CSV (.csv) - and keep the format.,,' \
  'VARIABLE NUMBER,V1,V2,V5' \
  'NAME,AGE,WEIGHT,NAME' \
  'TYPE,C,,A' \
  'MD1,99,,' \
  'MD2,,,' \
  'NDEC,0,1,' \
  'WIDTH,2,,4' \
  'LABELS,,,' \
  'DATA,34,61.5,ANNA' \
  'DATA,45,80.25,BO B' > SURVEY.CSV
