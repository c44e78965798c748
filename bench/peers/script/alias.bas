let a = []
for i = 1 to 100000
  let b = a
  b = append(b, i)
  a = b
next
print len(a)
