sub push(list, x)
  return append(list, x)
end sub
let a = []
for i = 1 to 100000
  a = push(a, i)
next
print len(a)
