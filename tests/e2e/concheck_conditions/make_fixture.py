# Writes families.dic and families.dat (CR LF records).
def rec(n,name,t,loc,w,nd,md1=''):
    return 'T'+f'{n:5d}'+f'{n:5d}'+'   '+f'{name:<24}'+t+'  '+f'{loc:5d}'+f'{w:3d}'+f'{nd:2d}'+'  '+f'{md1:>9}'+' '*9+' TST'+'00000'
hdr=('   5                    0'+' '*50+'00000')[:80]
recs=[hdr,rec(1,'ID','C',1,5,0),rec(2,'AGE','C',6,3,0),rec(3,'MARRIED','C',9,1,0),
      rec(4,'CHILDREN','C',10,2,0),rec(5,'NAME','A',12,6,0)]
for r in recs: assert len(r)==80,(len(r),r)
open('families.dic','w',newline='').write(''.join(r+'\r\n' for r in recs))
rows=[('00101',34,1,2,'ANNA'),('00102',12,1,0,'BERT'),('00103',15,2,5,'CARLA'),
      ('00104',9,1,3,'DORIS'),('00105',40,2,8,'EMIL'),('00106',16,1,4,'FRIDA')]
lines=[i+f'{a:3d}'+f'{m:1d}'+f'{c:2d}'+f'{n:<6}' for i,a,m,c,n in rows]
open('families.dat','w',newline='').write(''.join(l+'\r\n' for l in lines))
