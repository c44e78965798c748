let m = [[]]
for i = 1 to 40000
  m[0] = append(m[0], i)
next
print len(m[0])
