sub fib(n)
  if n < 2 then
    return n
  endif
  return fib(n - 1) + fib(n - 2)
end sub
sub add(a, b)
  return a + b
end sub
let x = 0
for i = 1 to 3000000
  x = add(x, i)
next
print fib(30)
print x
