# A settings file the session starts with, which Save rewrites.
printf 'SET MAXD=300\r\n' > KALV.INI
