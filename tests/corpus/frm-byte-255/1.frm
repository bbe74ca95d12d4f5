ABÿCD EF
ÿÿ
