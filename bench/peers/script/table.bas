let a = []
for i = 0 to 99999
  a = append(a, i)
next
let total = 0
for k = 1 to 100
  for i = 0 to len(a) - 1
    a[i] = a[i] + k
    total = total + a[i]
  next
next
print len(a)
print total
