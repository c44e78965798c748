let a = []
let b = []
for i = 1 to 100000
  a = append(b, i)
  b = a
next
print len(a)
