let x = 0
for i = 1 to 10000000
  x = x + i * 2 - 1
next
let i = 0
let total = 0
while i < 5000000
  i = i + 1
  total = total + i
wend
print x
print total
