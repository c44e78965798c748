let s = ""
for i = 1 to 100000
  s = s + "x"
next
print len(s)
