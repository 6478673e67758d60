def rec(n,name,t,loc,w,nd,md1=''):
    return 'T'+f'{n:5d}'+f'{n:5d}'+'   '+f'{name:<24}'+t+'  '+f'{loc:5d}'+f'{w:3d}'+f'{nd:2d}'+'  '+f'{md1:>9}'+' '*9+' TST'+'00000'
hdr='   5                    0'+' '*50+'00000'
hdr=hdr[:80]
recs=[hdr,rec(1,'ID','C',1,4,0),rec(2,'AMOUNT','C',5,8,2),rec(3,'SCORE','C',13,2,0,'99'),
      rec(4,'NAME','A',15,12,0),rec(5,'PHONE','C',27,12,0),rec(6,'COMMENT','A',39,20,0)]
for r in recs: assert len(r)==80,(len(r),r)
open('people.dic','w',newline='').write(''.join(r+'\r\n' for r in recs))
rows=[
 (1, '   12345','5','ANNA',        '441500000000','first'),
 (2, '  -00750','7','BERT',        '  0123456789','ID1500000000X'),
 (3, '  100000','99','CARLA',      '      555123','A*B'),
 (4, '        ','3','DORIS',       '            ','no amount'),
 (5, '   00015','12','EMIL-LONGER', '      777000','second'),
 (6, '  999999','4','FRIDA',       '         100',''),
 (7, '   02500','','GUSTAV',       '           7','score blank'),
 (8, '   00001','6','EMIL-LONGEST','          42',''),
 (9, '   33333','8','IRIS',        '         900','ninth'),
 (10,'   00099','1','JONAS',       '          10','tenth'),
 (11,'   04000','2','KARL',        '          11',''),
 (12,'   00500','9','LENA',        '          12','last'),
]
lines=[]
for i,a,s,n,p,c in rows:
    l=f'{i:4d}'+a+f'{s:>2}'+f'{n:<12}'+f'{p:>12}'+f'{c:<20}'
    assert len(l)==58,l
    lines.append(l)
open('people.dat','w',newline='').write(''.join(l+'\r\n' for l in lines))
