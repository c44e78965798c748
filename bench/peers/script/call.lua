local function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end
local function add(a, b)
  return a + b
end
local x = 0
for i = 1, 3000000 do
  x = add(x, i)
end
print(fib(30), x)
